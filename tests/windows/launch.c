/*
 * Starts a program the ways that give it a console nobody can answer at,
 * waits up to 30 s, then prints how many processes its job ran, its own
 * included, and exits with its exit code, or 124 when it had to be ended.
 *
 *   launch hidden PROGRAM    with CREATE_NO_WINDOW, as launchers, scheduled
 *                            tasks and editors' "run" buttons do: a console
 *                            of its own that has no window
 *   launch nul-input PROGRAM on this console, with NUL as standard input
 */
#include <stdio.h>
#include <wchar.h>

#include <windows.h>

static HANDLE inheritable(HANDLE handle)
{
	SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
	return handle;
}

int wmain(int argc, wchar_t **argv)
{
	int hidden = argc == 3 && wcscmp(argv[1], L"hidden") == 0;
	if (argc != 3 || (!hidden && wcscmp(argv[1], L"nul-input") != 0)) {
		fputs("usage: launch hidden|nul-input PROGRAM\n", stderr);
		return 2;
	}
	STARTUPINFOW startup = {0};
	startup.cb = sizeof startup;
	if (!hidden) {
		startup.dwFlags = STARTF_USESTDHANDLES;
		startup.hStdInput = inheritable(CreateFileW(
		    L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
		    NULL, OPEN_EXISTING, 0, NULL));
		startup.hStdOutput =
		    inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
		startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
	}
	HANDLE job = CreateJobObjectW(NULL, NULL);
	PROCESS_INFORMATION child;
	DWORD flags = CREATE_SUSPENDED | (hidden ? CREATE_NO_WINDOW : 0);
	if (job == NULL ||
	    !CreateProcessW(argv[2], NULL, NULL, NULL, !hidden, flags, NULL,
	                    NULL, &startup, &child) ||
	    !AssignProcessToJobObject(job, child.hProcess) ||
	    ResumeThread(child.hThread) == (DWORD)-1) {
		fprintf(stderr, "launch: cannot start it: error %lu\n",
		        GetLastError());
		return 2;
	}
	DWORD code = 124;
	if (WaitForSingleObject(child.hProcess, 30000) != WAIT_OBJECT_0)
		TerminateJobObject(job, 124);
	else
		GetExitCodeProcess(child.hProcess, &code);
	JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
	if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation,
	                               &accounting, sizeof accounting, NULL)) {
		fprintf(stderr, "launch: no job accounting: error %lu\n",
		        GetLastError());
		return 2;
	}
	printf("processes: %lu\n", accounting.TotalProcesses);
	return (int)code;
}

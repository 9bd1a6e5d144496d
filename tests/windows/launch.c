/*
 * Starts a program the ways that give it a console nobody can answer at,
 * or one somebody can, then prints how many processes its job ran, its own
 * included, and exits with its exit code, or 124 when it had to be ended.
 *
 *   launch hidden PROGRAM     with CREATE_NO_WINDOW, as launchers, scheduled
 *                             tasks and editors' "run" buttons do: a console
 *                             of its own that has no window
 *   launch nul-input PROGRAM  on this console, with NUL as standard input
 *   launch output-as-input PROGRAM
 *                             on this console, with its output handle as
 *                             standard input too
 *   launch new-hidden PROGRAM a console of its own whose window is hidden
 *                             (SW_HIDE), as PowerShell's Start-Process
 *                             -WindowStyle Hidden makes
 *   launch new-shown PROGRAM  a console of its own, shown
 *   launch new-default PROGRAM
 *                             a console of its own, with no window state
 *                             asked for, as a plain CreateProcess makes
 *   launch shared-hidden PROGRAM
 *                             SW_HIDE asked for, but on this console
 *   launch kill-at-hold PROGRAM
 *                             on this console; once the interpreter's
 *                             prompt shows, it is killed alone, as
 *                             taskkill /f does, and what is left of its
 *                             job is counted after
 *   launch kill-at-create PROGRAM
 *                             on this console, under this debugger; the
 *                             moment its CreateProcessW returns, it is
 *                             killed, and what is left of its job is
 *                             counted after
 *   launch kill-at-create-new PROGRAM
 *                             the same, in a console of its own
 *
 * It waits up to SECONDS (30 unless given after PROGRAM) for the program.
 */
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

#include <windows.h>

static HANDLE inheritable(HANDLE handle)
{
	SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
	return handle;
}

static DWORD active_processes(HANDLE job)
{
	JOBOBJECT_BASIC_ACCOUNTING_INFORMATION accounting;
	if (!QueryInformationJobObject(job, JobObjectBasicAccountingInformation,
	                               &accounting, sizeof accounting, NULL))
		return (DWORD)-1;
	return accounting.ActiveProcesses;
}

/* Waits up to `ms` for the job to have fewer than `count` processes. */
static int await_fewer(HANDLE job, DWORD count, DWORD ms)
{
	for (DWORD waited = 0; waited < ms; waited += 20) {
		if (active_processes(job) < count)
			return 1;
		Sleep(20);
	}
	return 0;
}

/* Waits up to `ms` for `text` to show on this console. */
static int await_on_console(const wchar_t *text, DWORD ms)
{
	HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE,
	                         FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
	                         OPEN_EXISTING, 0, NULL);
	static wchar_t shown[80 * 1000 + 1];
	for (DWORD waited = 0; waited < ms; waited += 20) {
		CONSOLE_SCREEN_BUFFER_INFO screen;
		DWORD got = 0;
		COORD origin = {0, 0};
		if (GetConsoleScreenBufferInfo(out, &screen)) {
			DWORD cells = (DWORD)screen.dwSize.X * screen.dwSize.Y;
			if (cells > 80 * 1000)
				cells = 80 * 1000;
			ReadConsoleOutputCharacterW(out, shown, cells, origin,
			                            &got);
		}
		shown[got] = L'\0';
		if (wcsstr(shown, text) != NULL)
			return 1;
		Sleep(20);
	}
	return 0;
}

/* Puts `byte` at `at` in `process`'s code, saving what was there in
 * `saved` when given. */
static int poke(HANDLE process, BYTE *at, BYTE byte, BYTE *saved)
{
	DWORD was;
	if ((saved != NULL &&
	     !ReadProcessMemory(process, at, saved, 1, NULL)) ||
	    !VirtualProtectEx(process, at, 1, PAGE_EXECUTE_READWRITE, &was))
		return 0;
	BOOL written = WriteProcessMemory(process, at, &byte, 1, NULL);
	VirtualProtectEx(process, at, 1, was, &was);
	FlushInstructionCache(process, at, 1);
	return written;
}

/* Waits, as its debugger, for `process` to return from its first call of
 * CreateProcessW: a breakpoint where the call begins gives the address it
 * returns to, and a breakpoint there stops it the moment it is back. */
static int await_create_process(HANDLE process, HANDLE thread)
{
	/* System DLLs are at the same address in every process. */
	BYTE *entry = (BYTE *)GetProcAddress(GetModuleHandleW(L"kernel32"),
	                                     "CreateProcessW");
	const BYTE trap = 0xcc;
	BYTE *at = entry;
	BYTE saved;
	int armed = 0;
	for (;;) {
		DEBUG_EVENT event;
		if (!WaitForDebugEvent(&event, 30000))
			return 0;
		DWORD reply = DBG_CONTINUE;
		if (event.dwDebugEventCode == EXIT_PROCESS_DEBUG_EVENT)
			return 0;
		if (event.dwDebugEventCode == CREATE_PROCESS_DEBUG_EVENT)
			CloseHandle(event.u.CreateProcessInfo.hFile);
		if (event.dwDebugEventCode == LOAD_DLL_DEBUG_EVENT)
			CloseHandle(event.u.LoadDll.hFile);
		/* Armed once the DLL that has it is in: the first of these
		 * events come before it is loaded. */
		if (!armed)
			armed = poke(process, at, trap, &saved);
		if (event.dwDebugEventCode == EXCEPTION_DEBUG_EVENT) {
			EXCEPTION_RECORD *record =
			    &event.u.Exception.ExceptionRecord;
			if (armed &&
			    record->ExceptionCode == EXCEPTION_BREAKPOINT &&
			    record->ExceptionAddress == at) {
				if (at != entry)
					return 1;
				/* At the call's entry: its return address is
				 * on top of the stack. */
				CONTEXT context;
				context.ContextFlags = CONTEXT_CONTROL;
				DWORD back;
				if (!GetThreadContext(thread, &context) ||
				    !ReadProcessMemory(
					process, (void *)context.Esp, &back,
					sizeof back, NULL) ||
				    !poke(process, at, saved, NULL))
					return 0;
				context.Eip = (DWORD)at;
				SetThreadContext(thread, &context);
				at = (BYTE *)back;
				if (!poke(process, at, trap, &saved))
					return 0;
			} else if (record->ExceptionCode !=
			           EXCEPTION_BREAKPOINT) {
				reply = DBG_EXCEPTION_NOT_HANDLED;
			}
		}
		ContinueDebugEvent(event.dwProcessId, event.dwThreadId, reply);
	}
}

enum input { console_input, nul_input, output_as_input };
enum ending { at_exit, kill_at_hold, kill_at_create };

/* The ways the program is started: its creation flags beside
 * CREATE_SUSPENDED, the window state asked for (-1: none), its standard
 * input, and how the launcher ends it. */
static const struct mode {
	const wchar_t *name;
	DWORD flags;
	int show;
	enum input input;
	enum ending ending;
} modes[] = {
    {L"hidden", CREATE_NO_WINDOW, -1, console_input, at_exit},
    {L"nul-input", 0, -1, nul_input, at_exit},
    {L"output-as-input", 0, -1, output_as_input, at_exit},
    {L"new-hidden", CREATE_NEW_CONSOLE, SW_HIDE, console_input, at_exit},
    {L"new-shown", CREATE_NEW_CONSOLE, SW_SHOWNORMAL, console_input, at_exit},
    {L"new-default", CREATE_NEW_CONSOLE, -1, console_input, at_exit},
    {L"shared-hidden", 0, SW_HIDE, console_input, at_exit},
    {L"kill-at-hold", 0, -1, console_input, kill_at_hold},
    {L"kill-at-create", DEBUG_ONLY_THIS_PROCESS, -1, console_input,
     kill_at_create},
    {L"kill-at-create-new", CREATE_NEW_CONSOLE | DEBUG_ONLY_THIS_PROCESS, -1,
     console_input, kill_at_create},
};

int wmain(int argc, wchar_t **argv)
{
	const struct mode *mode = NULL;
	for (size_t i = 0; argc >= 3 && i < sizeof modes / sizeof *modes; i++)
		if (wcscmp(argv[1], modes[i].name) == 0)
			mode = &modes[i];
	if (mode == NULL || argc > 4) {
		fputs("usage: launch MODE PROGRAM [SECONDS], MODE one of:",
		      stderr);
		for (size_t i = 0; i < sizeof modes / sizeof *modes; i++)
			fprintf(stderr, " %ls", modes[i].name);
		fputs("\n", stderr);
		return 2;
	}
	DWORD limit =
	    argc == 4 ? (DWORD)wcstoul(argv[3], NULL, 10) * 1000 : 30000;
	STARTUPINFOW startup = {0};
	startup.cb = sizeof startup;
	DWORD flags = CREATE_SUSPENDED | mode->flags;
	BOOL inherit = FALSE;
	if (mode->input != console_input) {
		startup.dwFlags = STARTF_USESTDHANDLES;
		startup.hStdInput =
		    mode->input == nul_input
			? CreateFileW(L"NUL", GENERIC_READ,
		                      FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
		                      OPEN_EXISTING, 0, NULL)
			: GetStdHandle(STD_OUTPUT_HANDLE);
		inheritable(startup.hStdInput);
		startup.hStdOutput =
		    inheritable(GetStdHandle(STD_OUTPUT_HANDLE));
		startup.hStdError = inheritable(GetStdHandle(STD_ERROR_HANDLE));
		inherit = TRUE;
	}
	if (mode->show != -1) {
		startup.dwFlags |= STARTF_USESHOWWINDOW;
		startup.wShowWindow = (WORD)mode->show;
	}
	int debugged = mode->ending == kill_at_create;
	HANDLE job = CreateJobObjectW(NULL, NULL);
	PROCESS_INFORMATION child;
	if (job == NULL ||
	    !CreateProcessW(argv[2], NULL, NULL, NULL, inherit, flags, NULL,
	                    NULL, &startup, &child) ||
	    !AssignProcessToJobObject(job, child.hProcess) ||
	    ResumeThread(child.hThread) == (DWORD)-1) {
		fprintf(stderr, "launch: cannot start it: error %lu\n",
		        GetLastError());
		return 2;
	}
	DWORD code = 124;
	if (mode->ending != at_exit) {
		if (debugged
		        ? !await_create_process(child.hProcess, child.hThread)
		        : !await_on_console(L"Press any key", limit)) {
			fputs(debugged ? "launch: no CreateProcessW came back\n"
			               : "launch: no prompt\n",
			      stderr);
			TerminateJobObject(job, 124);
			return 2;
		}
		TerminateProcess(child.hProcess, 1);
		if (debugged)
			DebugActiveProcessStop(child.dwProcessId);
		await_fewer(job, 1, 10000);
		printf("left: %lu\n", active_processes(job));
		TerminateJobObject(job, 124);
		return 0;
	}
	if (WaitForSingleObject(child.hProcess, limit) != WAIT_OBJECT_0)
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

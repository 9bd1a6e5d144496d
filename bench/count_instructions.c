/*
 * Counts the instructions a program executes in user space, from the
 * first of its dynamic loader's to its exit, by single-stepping it under
 * ptrace, so that no tool runs inside the process (callgrind's preload
 * and start-up would be counted with it). The program runs with no
 * arguments, /dev/null as its standard input and output, only the
 * environment given, and address-space randomization off, so that a count
 * is the same run after run. A rep-prefixed instruction counts once for
 * each time it repeats.
 *
 * usage: count_instructions PROGRAM [NAME=VALUE ...]
 * Prints the count, or exits 1 where the program cannot be traced.
 */
#define _GNU_SOURCE
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static void die(const char *what)
{
	fprintf(stderr, "count_instructions: %s\n", what);
	exit(1);
}

int main(int argc, char **argv)
{
	if (argc < 2) {
		fprintf(stderr,
		        "usage: count_instructions PROGRAM [NAME=VALUE ...]\n");
		return 2;
	}
	pid_t pid = fork();
	if (pid == -1)
		die("fork failed");
	if (pid == 0) {
		int in = open("/dev/null", O_RDONLY);
		int out = open("/dev/null", O_WRONLY);
		char *args[] = {argv[1], NULL};
		if (in == -1 || out == -1 || dup2(in, STDIN_FILENO) == -1 ||
		    dup2(out, STDOUT_FILENO) == -1 ||
		    personality(ADDR_NO_RANDOMIZE) == -1 ||
		    ptrace(PTRACE_TRACEME, 0, NULL, NULL) == -1)
			_exit(126);
		execve(argv[1], args, argv + 2);
		_exit(127);
	}

	/* Stopped by SIGTRAP once exec has loaded the program. */
	int status;
	if (waitpid(pid, &status, 0) == -1)
		die("waitpid failed");
	if (WIFEXITED(status) && WEXITSTATUS(status) == 127)
		die("the program could not be run");
	if (!WIFSTOPPED(status) || WSTOPSIG(status) != SIGTRAP)
		die("the program could not be traced");
	unsigned long long steps = 0;
	int deliver = 0;
	for (;;) {
		if (ptrace(PTRACE_SINGLESTEP, pid, NULL,
		           (void *)(long)deliver) == -1)
			die("ptrace failed");
		if (waitpid(pid, &status, 0) == -1)
			die("waitpid failed");
		if (WIFEXITED(status) || WIFSIGNALED(status))
			break;
		/* A stop for anything but the step is a signal to pass on. */
		deliver = WSTOPSIG(status) == SIGTRAP ? 0 : WSTOPSIG(status);
		if (deliver == 0)
			steps++;
	}
	if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
		die("the program did not run cleanly");
	printf("%llu\n", steps);
	return 0;
}

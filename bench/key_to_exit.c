/*
 * Times the hold's answer to a key: the solver runs on a pseudo-terminal
 * of its own, a key is typed at its prompt, and the time until the run
 * has ended is taken, RUNS times; prints the median. The hold waits a
 * little after a key for the rest of its burst, and this is that wait as
 * a person meets it.
 */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

static void die(const char *what)
{
	fprintf(stderr, "key_to_exit: %s\n", what);
	exit(1);
}

static double seconds(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

/* Reads what the run shows until the prompt has appeared, for 10 s at most. */
static void await_prompt(int master)
{
	static const char prompt[] = "Press any key";
	char shown[4096];
	size_t len = 0;
	while (len < sizeof shown - 1) {
		struct pollfd p = {master, POLLIN, 0};
		if (poll(&p, 1, 10000) != 1)
			die("no prompt within 10 s");
		ssize_t got = read(master, shown + len, sizeof shown - 1 - len);
		if (got <= 0)
			die("the run ended before its prompt");
		len += (size_t)got;
		shown[len] = '\0';
		if (strstr(shown, prompt) != NULL)
			return;
	}
	die("no prompt");
}

static double run_once(const char *solver)
{
	int master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master == -1 || grantpt(master) == -1 || unlockpt(master) == -1)
		die("no pseudo-terminal");
	const char *name = ptsname(master);
	if (name == NULL)
		die("no pseudo-terminal");
	pid_t pid = fork();
	if (pid == -1)
		die("fork failed");
	if (pid == 0) {
		/* A session of its own, with the terminal as its own. */
		int tty;
		if (setsid() == -1 || (tty = open(name, O_RDWR)) == -1 ||
		    ioctl(tty, TIOCSCTTY, 0) == -1 ||
		    dup2(tty, STDIN_FILENO) == -1 ||
		    dup2(tty, STDOUT_FILENO) == -1)
			_exit(126);
		execl(solver, solver, (char *)NULL);
		_exit(127);
	}
	await_prompt(master);
	if (write(master, "x", 1) != 1)
		die("cannot type");
	double start = seconds();
	int status;
	if (waitpid(pid, &status, 0) == -1 || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0)
		die("the run did not end cleanly");
	double taken = seconds() - start;
	close(master);
	return taken;
}

static int by_value(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

int main(int argc, char **argv)
{
	int runs = argc == 3 ? atoi(argv[1]) : 0;
	if (runs < 1) {
		fprintf(stderr, "usage: key_to_exit RUNS SOLVER\n");
		return 2;
	}
	double *taken = malloc((size_t)runs * sizeof *taken);
	if (taken == NULL)
		die("out of memory");
	for (int i = 0; i < runs; i++)
		taken[i] = run_once(argv[2]);
	qsort(taken, (size_t)runs, sizeof *taken, by_value);
	printf("key to exit at a terminal, median of %d: %.1f ms "
	       "(fastest %.1f ms, slowest %.1f ms)\n",
	       runs, taken[runs / 2] * 1e3, taken[0] * 1e3,
	       taken[runs - 1] * 1e3);
	free(taken);
	return 0;
}

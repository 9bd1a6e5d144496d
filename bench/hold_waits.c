/*
 * Times the hold's waits as a person meets them: the solver runs on a
 * pseudo-terminal of its own and, at its prompt, is typed one key, a lone
 * Escape, a paste, or a bracketed paste's start mark whose end never
 * comes, whole or cut after ESC [ 2 0, or is held a key down and sent
 * SIGTERM; taken is the time from
 * the last byte typed (from the signal) to the end of the run.
 * Prints each median of RUNS runs beside the wait the manual gives, and
 * fails when one is more than a few milliseconds off it, so that a changed
 * constant shows.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* How far a median may be from the manual's wait: the run's own exit and
 * the wake-ups on either side take about a millisecond; and Linux lets a
 * wait in select(2) end up to a thousandth of its length late, so as to
 * wake with other timers (5 ms of 5 s). */
static double slack_ms(double manual_ms)
{
	return 5 + manual_ms / 1000;
}
/* A key held down repeats this often. */
static const double repeat_ms = 20;

struct wait_case {
	const char *name;
	const char *typed; /* at the prompt, in one write; none: a key held */
	double manual_ms;
};

static const struct wait_case cases[] = {
    {"one key", "x", 50},
    {"a lone Escape", "\x1b", 150},
    {"a paste's last byte", "echo one >> log\recho two >> log\r", 300},
    {"a bracketed paste's start mark alone", "\x1b[200~", 5000},
    {"a start mark cut after ESC [ 2 0", "\x1b[20", 5000},
    {"a signal behind endless input", NULL, 3000},
};

static void die(const char *what)
{
	fprintf(stderr, "hold_waits: %s\n", what);
	exit(1);
}

static double ms_now(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

static void sleep_ms(double ms)
{
	struct timespec t = {0, (long)(ms * 1e6)};
	nanosleep(&t, NULL);
}

static void type(int master, const char *keys)
{
	size_t len = strlen(keys);
	if (write(master, keys, len) != (ssize_t)len)
		die("cannot type");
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

/* Holds a key down for half a second, sends SIGTERM, and goes on holding
 * it until the run ends; returns when that was, and its status. */
static double hold_a_key_and_signal(pid_t pid, int master, double *signalled,
                                    int *status)
{
	double start = ms_now(), next_key = start;
	*signalled = 0;
	for (;;) {
		pid_t ended = waitpid(pid, status, WNOHANG);
		if (ended == pid)
			return ms_now();
		if (ended == -1)
			die("waitpid failed");
		double now = ms_now();
		if (*signalled == 0 && now - start >= 500) {
			if (kill(pid, SIGTERM) == -1)
				die("kill failed");
			*signalled = ms_now();
		}
		if (now >= next_key) {
			type(master, "a");
			next_key += repeat_ms;
		}
		if (now - start > 10000)
			die("the run outlived its signal by 10 s");
		sleep_ms(0.2);
	}
}

static double run_once(const char *solver, const struct wait_case *c)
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
	int status;
	double start, end;
	if (c->typed != NULL) {
		type(master, c->typed);
		start = ms_now();
		if (waitpid(pid, &status, 0) == -1)
			die("waitpid failed");
		end = ms_now();
		if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
			die("the run did not end cleanly");
	} else {
		end = hold_a_key_and_signal(pid, master, &start, &status);
		if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGTERM)
			die("the run did not end by its signal");
	}
	close(master);
	return end - start;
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
		fprintf(stderr, "usage: hold_waits RUNS SOLVER\n");
		return 2;
	}
	double *taken = malloc((size_t)runs * sizeof *taken);
	if (taken == NULL)
		die("out of memory");
	int off = 0;
	for (size_t i = 0; i < sizeof cases / sizeof cases[0]; i++) {
		const struct wait_case *c = &cases[i];
		/* Runs that take seconds each: a few tell enough. */
		int n = c->manual_ms < 1000 ? runs : (runs + 4) / 5;
		for (int r = 0; r < n; r++)
			taken[r] = run_once(argv[2], c);
		qsort(taken, (size_t)n, sizeof *taken, by_value);
		double median = taken[n / 2];
		printf("hold, from %s to the end of the run, median of %d: "
		       "%.1f ms (the manual's %.0f ms; fastest %.1f, slowest "
		       "%.1f)\n",
		       c->name, n, median, c->manual_ms, taken[0],
		       taken[n - 1]);
		double slack = slack_ms(c->manual_ms);
		if (median < c->manual_ms - slack ||
		    median > c->manual_ms + slack) {
			fprintf(stderr,
			        "hold_waits: from %s, %.1f ms is more than "
			        "%.0f ms off the manual's %.0f ms\n",
			        c->name, median, slack, c->manual_ms);
			off = 1;
		}
	}
	free(taken);
	return off;
}

/*
 * Times whole runs of two programs, one after the other in turn, so that
 * both meet the same machine, and prints the median wall time of each and
 * the median of the per-pair ratios. Both run with /dev/null as standard
 * input and output, each by way of WRAPPER (such as wine) when -w names one.
 */
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static const char *wrapper;

static double run_once(const char *path)
{
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);
	posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null",
	                                 O_RDONLY, 0);
	posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
	                                 O_WRONLY, 0);
	char *argv[] = {(char *)path, NULL, NULL};
	if (wrapper != NULL) {
		argv[0] = (char *)wrapper;
		argv[1] = (char *)path;
	}
	struct timespec start, end;
	clock_gettime(CLOCK_MONOTONIC, &start);
	pid_t pid;
	int status;
	if (posix_spawn(&pid, argv[0], &actions, NULL, argv, environ) != 0 ||
	    waitpid(pid, &status, 0) == -1 || !WIFEXITED(status) ||
	    WEXITSTATUS(status) != 0) {
		fprintf(stderr, "alternate_runs: %s did not run cleanly\n",
		        path);
		exit(1);
	}
	clock_gettime(CLOCK_MONOTONIC, &end);
	posix_spawn_file_actions_destroy(&actions);
	return (double)(end.tv_sec - start.tv_sec) * 1e6 +
	       (double)(end.tv_nsec - start.tv_nsec) / 1e3;
}

static int by_value(const void *a, const void *b)
{
	double x = *(const double *)a, y = *(const double *)b;
	return (x > y) - (x < y);
}

static double median(double *values, size_t n)
{
	qsort(values, n, sizeof values[0], by_value);
	return n % 2 != 0 ? values[n / 2]
	                  : (values[n / 2 - 1] + values[n / 2]) / 2;
}

int main(int argc, char **argv)
{
	int opt;
	while ((opt = getopt(argc, argv, "w:")) != -1) {
		if (opt != 'w')
			goto usage;
		wrapper = optarg;
	}
	argc -= optind;
	argv += optind;
	if (argc != 3 || atoi(argv[0]) <= 0)
		goto usage;
	size_t runs = (size_t)atoi(argv[0]);
	double *a = malloc(runs * sizeof *a);
	double *b = malloc(runs * sizeof *b);
	double *ratio = malloc(runs * sizeof *ratio);
	if (a == NULL || b == NULL || ratio == NULL) {
		perror("alternate_runs");
		return 1;
	}
	for (size_t i = 0; i < runs; i++) {
		a[i] = run_once(argv[1]);
		b[i] = run_once(argv[2]);
		ratio[i] = a[i] / b[i];
	}
	printf("wall time, median of %zu alternated runs: %.1f us against "
	       "%.1f us, ratio %.3f\n",
	       runs, median(a, runs), median(b, runs), median(ratio, runs));
	return 0;
usage:
	fprintf(stderr,
	        "usage: alternate_runs [-w WRAPPER] RUNS PROGRAM BASELINE\n");
	return 2;
}

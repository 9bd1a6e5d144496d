/*
 * Preloaded into the program under test: its first pselect raises SIGTERM
 * just before the wait, as a signal would that landed after the program's
 * last look at what it had noted and before it began to wait. It says that
 * it ran by making the file that RAISED_BEFORE_WAIT names.
 */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/select.h>
#include <unistd.h>

typedef int pselect_fn(int, fd_set *, fd_set *, fd_set *,
                       const struct timespec *, const sigset_t *);

int pselect(int nfds, fd_set *readfds, fd_set *writefds, fd_set *exceptfds,
            const struct timespec *timeout, const sigset_t *sigmask)
{
	static int raised;
	pselect_fn *real;
	/* ISO C has no cast from dlsym's object pointer to a function's. */
	void *found = dlsym(RTLD_NEXT, "pselect");
	memcpy(&real, &found, sizeof real);
	if (!raised) {
		const char *said = getenv("RAISED_BEFORE_WAIT");
		raised = 1;
		if (said != NULL) {
			int fd = open(said, O_WRONLY | O_CREAT, 0600);
			if (fd != -1)
				close(fd);
		}
		raise(SIGTERM);
	}
	return real(nfds, readfds, writefds, exceptfds, timeout, sigmask);
}

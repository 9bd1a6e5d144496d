/*
 * Runs a program as a child with chosen standard input and output, and returns its exit status and
 * what it wrote. run() sets up pipes or a terminal, spawns the child, then closes its own copies
 * of the child's ends. collect() drains both outputs and reap() fetches the status, under one
 * shared deadline. Draining comes first, since a child blocked on a full pipe would never exit.
 */
#include "child_process.h"
#include "harness.h"
#include "pty_session.h"

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pseudo-terminal's two sides, closed with it.
struct Terminal {
	int master = -1;
	int slave = -1;
	Terminal() = default;
	~Terminal()
	{
		if (master != -1)
			close(master);
		if (slave != -1)
			close(slave);
	}
	// A copy would close the same descriptors a second time.
	Terminal(const Terminal &) = delete;
	Terminal &operator=(const Terminal &) = delete;
};

struct Pipe {
	int read = -1;
	int write = -1;
	Pipe()
	{
		int fds[2];
		if (pipe(fds) == -1)
			fail("pipe");
		read = fds[0];
		write = fds[1];
		// Close-on-exec keeps stray copies out of the child; the dup2 actions give it just the
		// ends it needs.
		close_on_exec(read);
		close_on_exec(write);
	}
	~Pipe()
	{
		close_read();
		close_write();
	}
	Pipe(const Pipe &) = delete;
	Pipe &operator=(const Pipe &) = delete;
	void close_read()
	{
		if (read != -1)
			close(read);
		// -1 makes a second close harmless and tells collect() to stop polling this end.
		read = -1;
	}
	void close_write()
	{
		if (write != -1)
			close(write);
		write = -1;
	}
};

// Reads both pipes to their end, or until the deadline.
void collect(Pipe &out, Pipe &err, Outcome &outcome, Clock::time_point deadline)
{
	struct Source {
		Pipe *pipe;
		std::string *text;
	} sources[] = {{&out, &outcome.out}, {&err, &outcome.err}};
	for (;;) {
		pollfd fds[2];
		nfds_t n = 0;
		// Maps a poll slot back to its source: once out has ended, err sits in slot 0.
		Source *open_sources[2];
		for (Source &s : sources)
			if (s.pipe->read != -1) {
				fds[n] = {s.pipe->read, POLLIN, 0};
				open_sources[n++] = &s;
			}
		if (n == 0)
			return;
		int ready =
		    poll(fds, n, static_cast<int>(time_left(deadline).count()));
		if (ready == 0)
			return;
		if (ready == -1) {
			if (errno == EINTR)
				continue;
			fail("poll");
		}
		for (nfds_t i = 0; i < n; i++) {
			// Tests for any event, not POLLIN alone: a hang-up may come by itself, and the read
			// then returns 0 and closes the pipe.
			if (fds[i].revents == 0)
				continue;
			char buf[4096];
			ssize_t got = read(fds[i].fd, buf, sizeof buf);
			if (got > 0)
				open_sources[i]->text->append(
				    buf, static_cast<std::size_t>(got));
			else if (got == 0 || errno != EINTR)
				open_sources[i]->pipe->close_read();
		}
	}
}

// Waits for the child until the deadline; past it, kills it.
std::optional<int> reap(pid_t pid, Clock::time_point deadline)
{
	int status;
	for (;;) {
		// waitpid has no timeout, so it is polled every 5 ms. It runs before the deadline check,
		// so a child that has already exited still yields its status when collect() used up the
		// time.
		pid_t done = waitpid(pid, &status, WNOHANG);
		if (done == pid)
			return status;
		if (done == -1 && errno != EINTR)
			fail("waitpid");
		if (Clock::now() >= deadline)
			break;
		usleep(5000);
	}
	kill(pid, SIGKILL);
	// Collects the killed child so that no zombie stays; its status is dropped, and nullopt stands
	// for the timeout.
	while (waitpid(pid, &status, 0) == -1 && errno == EINTR)
		continue;
	return std::nullopt;
}

} // namespace

Outcome run(const Launch &launch)
{
	Pipe in, out, err;
	Terminal terminal;
	posix_spawn_file_actions_t actions;
	posix_spawn_file_actions_init(&actions);

	if (launch.input == Input::dev_null)
		posix_spawn_file_actions_addopen(&actions, STDIN_FILENO,
		                                 "/dev/null", O_RDONLY, 0);
	else
		posix_spawn_file_actions_adddup2(&actions, in.read,
		                                 STDIN_FILENO);

	switch (launch.output) {
	case Output::pipe:
		posix_spawn_file_actions_adddup2(&actions, out.write,
		                                 STDOUT_FILENO);
		break;
	case Output::dev_full:
		posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO,
		                                 "/dev/full", O_WRONLY, 0);
		break;
	case Output::closed:
		posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
		break;
	case Output::reader_gone:
		// With no reader left before the spawn, the child's first write to the pipe fails.
		out.close_read();
		posix_spawn_file_actions_adddup2(&actions, out.write,
		                                 STDOUT_FILENO);
		break;
	case Output::hung_up_terminal:
		open_pseudo_terminal(terminal.master, terminal.slave);
		close(terminal.master);
		// Keeps the destructor from closing this number again.
		terminal.master = -1;
		posix_spawn_file_actions_adddup2(&actions, terminal.slave,
		                                 STDOUT_FILENO);
		break;
	}
	posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);

	// An ignored signal stays ignored across exec; that is the only way
	// to hand the child an ignored SIGPIPE.
	struct sigaction ignore = {}, old;
	ignore.sa_handler = SIG_IGN;
	if (launch.output == Output::reader_gone)
		sigaction(SIGPIPE, &ignore, &old);

	std::vector<char *> argv = c_strings(launch.argv);
	std::vector<char *> envp = c_strings(launch.env);
	pid_t pid;
	int spawned = posix_spawn(&pid, launch.program.c_str(), &actions,
	                          nullptr, argv.data(), envp.data());
	posix_spawn_file_actions_destroy(&actions);
	if (launch.output == Output::reader_gone)
		sigaction(SIGPIPE, &old, nullptr);
	if (spawned != 0) {
		// posix_spawn returns its error rather than setting errno.
		errno = spawned;
		fail("posix_spawn");
	}

	// Keep only our ends, so that end of file on a pipe means the child
	// has closed it.
	out.close_write();
	err.close_write();
	in.close_read();

	Outcome outcome;
	auto deadline = Clock::now() + launch.limit;
	collect(out, err, outcome, deadline);
	outcome.status = reap(pid, deadline);
	return outcome;
}

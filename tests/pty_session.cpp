#include "pty_session.h"

#include "child_process.h"
#include "harness.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Waits up to `limit` for `fd` to be readable; false when it is not.
bool readable(int fd, std::chrono::milliseconds limit)
{
	pollfd p = {fd, POLLIN, 0};
	for (;;) {
		int ready = poll(&p, 1, static_cast<int>(limit.count()));
		if (ready != -1)
			return ready == 1;
		if (errno != EINTR)
			fail("poll");
	}
}

bool read_exactly(int fd, void *buf, std::size_t size,
                  std::chrono::milliseconds limit)
{
	if (!readable(fd, limit))
		return false;
	return read(fd, buf, size) == static_cast<ssize_t>(size);
}

void redirect(const char *path, int flags, int fd)
{
	int opened = open(path, flags, 0600);
	if (opened == -1 || dup2(opened, fd) == -1)
		_exit(126);
	close(opened);
}

// The job: its own process group, in the terminal's foreground.
[[noreturn]] void start_job(int tty, const std::string &stdin_path,
                            const std::string &stdout_path, char **argv,
                            char **envp)
{
	setpgid(0, 0);
	tcsetpgrp(tty, getpid());
	signal(SIGTTOU, SIG_DFL);
	signal(SIGHUP, SIG_DFL);
	for (int fd = 0; fd < 3; fd++)
		dup2(tty, fd);
	if (!stdin_path.empty())
		redirect(stdin_path.c_str(), O_RDONLY, STDIN_FILENO);
	if (!stdout_path.empty())
		redirect(stdout_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
		         STDOUT_FILENO);
	// Ctrl-\ would leave a core file behind.
	struct rlimit no_core = {0, 0};
	setrlimit(RLIMIT_CORE, &no_core);
	execve(argv[0], argv, envp);
	_exit(127);
}

// The session leader: owns the terminal, starts the job, and reports each
// change of the job's state on `events`, as a shell's wait loop sees it.
[[noreturn]] void lead_session(int tty, int events,
                               const std::string &stdin_path,
                               const std::string &stdout_path, char **argv,
                               char **envp)
{
	setsid();
	ioctl(tty, TIOCSCTTY, 0);
	// Like a shell: hand the terminal over without being stopped, and
	// outlive a hangup long enough to report how the job ended.
	signal(SIGTTOU, SIG_IGN);
	signal(SIGHUP, SIG_IGN);
	pid_t job = fork();
	if (job == 0)
		start_job(tty, stdin_path, stdout_path, argv, envp);
	if (job == -1)
		_exit(1);
	setpgid(job, job);
	if (write(events, &job, sizeof job) != sizeof job)
		_exit(1);
	for (;;) {
		int status;
		if (waitpid(job, &status, WUNTRACED | WCONTINUED) == -1) {
			if (errno == EINTR)
				continue;
			_exit(1);
		}
		if (write(events, &status, sizeof status) != sizeof status)
			_exit(1);
		if (WIFEXITED(status) || WIFSIGNALED(status))
			_exit(0);
	}
}

} // namespace

PtySession::PtySession(const std::vector<std::string> &argv,
                       const Options &options)
{
	if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) == -1)
		fail("openpty");
	fcntl(master_, F_SETFD, FD_CLOEXEC);
	fcntl(slave_, F_SETFD, FD_CLOEXEC);
	if (tcgetattr(slave_, &initial_) == -1)
		fail("tcgetattr");

	int fds[2];
	if (pipe2(fds, O_CLOEXEC) == -1)
		fail("pipe2");
	events_ = fds[0];

	// Everything the children use is made before fork: after it they
	// call only what is safe in a child of a possibly threaded process.
	std::vector<char *> args = c_strings(argv);
	std::vector<char *> env_storage = c_strings(options.env);
	char **envp = options.env.empty() ? environ : env_storage.data();

	leader_ = fork();
	if (leader_ == 0) {
		close(master_);
		close(events_);
		lead_session(slave_, fds[1], options.stdin_path,
		             options.stdout_path, args.data(), envp);
	}
	close(fds[1]);
	if (leader_ == -1)
		fail("fork");
	if (!read_exactly(events_, &job_, sizeof job_,
	                  std::chrono::seconds(10))) {
		job_ = -1;
		end();
		throw std::runtime_error(
		    "the session leader did not start the job");
	}
}

PtySession::~PtySession()
{
	end();
}

// Kills whatever still runs, so that no test leaves a process behind.
void PtySession::end()
{
	if (!ended_ && job_ > 0)
		kill(job_, SIGKILL);
	kill(leader_, SIGKILL);
	while (waitpid(leader_, nullptr, 0) == -1 && errno == EINTR)
		continue;
	close(events_);
	close(slave_);
	if (master_ != -1)
		close(master_);
}

bool PtySession::wait_for(const std::string &text, int times,
                          std::chrono::milliseconds limit)
{
	auto deadline = Clock::now() + limit;
	auto count = [&] {
		int found = 0;
		for (auto at = screen_.find(text); at != std::string::npos;
		     at = screen_.find(text, at + text.size()))
			found++;
		return found;
	};
	while (count() < times) {
		auto left = time_left(deadline);
		if (left.count() <= 0 || !readable(master_, left))
			return false;
		char buf[1024];
		ssize_t got = read(master_, buf, sizeof buf);
		if (got <= 0)
			return false;
		screen_.append(buf, static_cast<std::size_t>(got));
	}
	return true;
}

void PtySession::drain()
{
	char buf[1024];
	ssize_t got;
	while (readable(master_, std::chrono::milliseconds(0)) &&
	       (got = read(master_, buf, sizeof buf)) > 0)
		screen_.append(buf, static_cast<std::size_t>(got));
}

void PtySession::type(const std::string &keys)
{
	if (write(master_, keys.data(), keys.size()) !=
	    static_cast<ssize_t>(keys.size()))
		fail("write to the terminal");
}

void PtySession::signal_job(int sig)
{
	if (kill(job_, sig) == -1)
		fail("kill");
}

void PtySession::hang_up()
{
	close(master_);
	master_ = -1;
}

std::optional<int> PtySession::next_event(std::chrono::milliseconds limit)
{
	int status;
	if (ended_ || !read_exactly(events_, &status, sizeof status, limit))
		return std::nullopt;
	if (WIFEXITED(status) || WIFSIGNALED(status))
		ended_ = true;
	return status;
}

std::optional<int> PtySession::wait_for_end(std::chrono::milliseconds limit)
{
	auto deadline = Clock::now() + limit;
	for (;;) {
		auto left = time_left(deadline);
		if (left.count() <= 0)
			return std::nullopt;
		std::optional<int> status = next_event(left);
		if (!status)
			return std::nullopt;
		if (ended_) {
			if (master_ != -1)
				drain();
			return status;
		}
	}
}

struct termios PtySession::settings() const
{
	struct termios now {};
	if (tcgetattr(slave_, &now) == -1)
		fail("tcgetattr");
	return now;
}

int PtySession::unread_input() const
{
	int pending = 0;
	if (ioctl(slave_, FIONREAD, &pending) == -1)
		fail("FIONREAD");
	return pending;
}

bool same_settings(const struct termios &a, const struct termios &b)
{
	return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag &&
	       a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
	       std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 &&
	       cfgetispeed(&a) == cfgetispeed(&b) &&
	       cfgetospeed(&a) == cfgetospeed(&b);
}

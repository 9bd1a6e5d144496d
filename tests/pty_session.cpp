#include "pty_session.h"

#include <cerrno>
#include <csignal>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::string_literals;

namespace {

// What the test asks of the session leader, as a shell's user would.
constexpr char take_foreground = 't';
constexpr char give_foreground = 'g';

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

// What the job is started with; everything is made before fork, so that
// the children call only what is safe in a child of a threaded process.
struct JobStart {
	char **argv;
	char **envp;
	const PtySession::Options *options;
};

// The job: its own process group, in the terminal's foreground unless it
// is started in the background.
[[noreturn]] void start_job(int tty, const JobStart &start)
{
	const PtySession::Options &options = *start.options;
	setpgid(0, 0);
	if (!options.background)
		tcsetpgrp(tty, getpid());
	signal(SIGTTOU, SIG_DFL);
	signal(SIGHUP, SIG_DFL);
	for (int sig : options.ignored)
		signal(sig, SIG_IGN);
	for (int fd = 0; fd < 3; fd++)
		dup2(tty, fd);
	if (options.inherited_up_to > 2) {
		struct rlimit files;
		getrlimit(RLIMIT_NOFILE, &files);
		auto wanted =
		    static_cast<rlim_t>(options.inherited_up_to + 1 +
		                        PtySession::descriptor_headroom);
		if (files.rlim_cur < wanted) {
			files.rlim_cur = wanted;
			if (setrlimit(RLIMIT_NOFILE, &files) == -1)
				_exit(125);
		}
		for (int fd = 3; fd <= options.inherited_up_to; fd++)
			if (dup2(STDERR_FILENO, fd) == -1)
				_exit(125);
	}
	if (!options.stdin_path.empty())
		redirect(options.stdin_path.c_str(), O_RDONLY, STDIN_FILENO);
	if (!options.stdout_path.empty())
		redirect(options.stdout_path.c_str(),
		         O_WRONLY | O_CREAT | O_TRUNC, STDOUT_FILENO);
	// Ctrl-\ would leave a core file behind.
	struct rlimit no_core = {0, 0};
	setrlimit(RLIMIT_CORE, &no_core);
	execve(start.argv[0], start.argv, start.envp);
	_exit(127);
}

// The session leader: owns the terminal, starts the job, hands the
// terminal's foreground to and fro when asked on `commands`, and reports
// each change of the job's state on `events`, as a shell's wait loop sees
// it.
[[noreturn]] void lead_session(int tty, int events, int commands,
                               const JobStart &start)
{
	setsid();
	ioctl(tty, TIOCSCTTY, 0);
	// Like a shell: hand the terminal over without being stopped, and
	// outlive a hangup long enough to report how the job ended.
	signal(SIGTTOU, SIG_IGN);
	signal(SIGHUP, SIG_IGN);
	pid_t job = fork();
	if (job == 0)
		start_job(tty, start);
	if (job == -1)
		_exit(1);
	setpgid(job, job);
	if (write(events, &job, sizeof job) != sizeof job)
		_exit(1);
	for (;;) {
		pollfd p = {commands, POLLIN, 0};
		if (poll(&p, 1, 5) == 1) {
			char command;
			if (read(commands, &command, 1) != 1)
				_exit(1);
			tcsetpgrp(tty,
			          command == take_foreground ? getpgrp() : job);
			if (write(commands, &command, 1) != 1)
				_exit(1);
		}
		int status;
		pid_t changed =
		    waitpid(job, &status, WNOHANG | WUNTRACED | WCONTINUED);
		if (changed == 0 || (changed == -1 && errno == EINTR))
			continue;
		if (changed == -1 ||
		    write(events, &status, sizeof status) != sizeof status)
			_exit(1);
		if (WIFEXITED(status) || WIFSIGNALED(status))
			_exit(0);
	}
}

} // namespace

void open_pseudo_terminal(int &master, int &slave)
{
	master = posix_openpt(O_RDWR | O_NOCTTY);
	if (master == -1)
		fail("posix_openpt");
	if (grantpt(master) == -1 || unlockpt(master) == -1)
		fail("grantpt");
	const char *name = ptsname(master);
	if (name == nullptr)
		fail("ptsname");
	slave = open(name, O_RDWR | O_NOCTTY);
	if (slave == -1)
		fail(name);
	close_on_exec(master);
	close_on_exec(slave);
}

std::string pseudo_terminal_missing()
{
	static const std::string missing = [] {
		int master = -1;
		int slave = -1;
		try {
			open_pseudo_terminal(master, slave);
		} catch (const std::system_error &e) {
			return "needs a pseudo-terminal (/dev/ptmx, with "
			       "devpts "
			       "on /dev/pts): "s +
			       e.what();
		}
		close(master);
		close(slave);
		return ""s;
	}();
	return missing;
}

PtySession::PtySession(const std::vector<std::string> &argv,
                       const Options &options)
{
	open_pseudo_terminal(master_, slave_);
	if (tcgetattr(slave_, &initial_) == -1)
		fail("tcgetattr");
	if (options.start_mode != nullptr) {
		struct termios mode = initial_;
		options.start_mode(mode);
		set_settings(mode);
	}

	int event_pipe[2];
	int command_pair[2];
	if (pipe(event_pipe) == -1)
		fail("pipe");
	if (socketpair(AF_UNIX, SOCK_STREAM, 0, command_pair) == -1)
		fail("socketpair");
	for (int fd :
	     {event_pipe[0], event_pipe[1], command_pair[0], command_pair[1]})
		close_on_exec(fd);
	events_ = event_pipe[0];
	commands_ = command_pair[0];

	std::vector<char *> args = c_strings(argv);
	std::vector<char *> envp = c_strings(options.env);
	JobStart start = {args.data(), envp.data(), &options};

	leader_ = fork();
	if (leader_ == 0) {
		close(master_);
		close(events_);
		close(commands_);
		lead_session(slave_, event_pipe[1], command_pair[1], start);
	}
	close(event_pipe[1]);
	close(command_pair[1]);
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
	// The job is a process group, a pipeline's every process in it.
	if (job_ > 0)
		kill(-job_, SIGKILL);
	if (leader_ > 0) {
		kill(leader_, SIGKILL);
		while (waitpid(leader_, nullptr, 0) == -1 && errno == EINTR)
			continue;
	}
	close(events_);
	close(commands_);
	close(slave_);
	if (master_ != -1)
		close(master_);
}

std::string::size_type read_until(int fd, std::string &shown,
                                  const std::string &text,
                                  std::string::size_type from,
                                  std::chrono::milliseconds limit)
{
	auto deadline = Clock::now() + limit;
	for (;;) {
		auto at = shown.find(text, from);
		if (at != std::string::npos)
			return at;
		auto left = time_left(deadline);
		if (left.count() <= 0 || !readable(fd, left))
			return std::string::npos;
		char buf[1024];
		ssize_t got = read(fd, buf, sizeof buf);
		if (got <= 0)
			return std::string::npos;
		shown.append(buf, static_cast<std::size_t>(got));
	}
}

bool PtySession::wait_for(const std::string &text,
                          std::chrono::milliseconds limit)
{
	auto at = read_until(master_, screen_, text, cursor_, limit);
	if (at == std::string::npos)
		return false;
	cursor_ = at + text.size();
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
	if (job_ <= 0)
		throw std::logic_error("no job to signal");
	if (kill(job_, sig) == -1)
		fail("kill");
}

void PtySession::hang_up()
{
	close(master_);
	master_ = -1;
}

void PtySession::tell_leader(char command)
{
	char done;
	if (write(commands_, &command, 1) != 1)
		fail("write to the session leader");
	if (!read_exactly(commands_, &done, 1, std::chrono::seconds(10)))
		throw std::runtime_error("the session leader did not answer");
}

void PtySession::take_terminal()
{
	tell_leader(take_foreground);
}

void PtySession::fg()
{
	tell_leader(give_foreground);
	signal_job(SIGCONT);
}

void PtySession::bg()
{
	signal_job(SIGCONT);
}

void PtySession::set_settings(const struct termios &settings)
{
	if (tcsetattr(slave_, TCSANOW, &settings) == -1)
		fail("tcsetattr");
}

void PtySession::stop_output()
{
	if (tcflow(slave_, TCOOFF) == -1)
		fail("tcflow");
}

void PtySession::start_output()
{
	if (tcflow(slave_, TCOON) == -1)
		fail("tcflow");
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

bool PtySession::wait_for_settings(const struct termios &expected,
                                   std::chrono::milliseconds limit) const
{
	auto deadline = Clock::now() + limit;
	while (!same_settings(settings(), expected)) {
		if (time_left(deadline).count() <= 0)
			return false;
		std::this_thread::sleep_for(std::chrono::milliseconds(5));
	}
	return true;
}

// Typed bytes reach the terminal driver on its own time, so a marker is
// typed after them, and what comes before it is what nobody read. It is
// read in character mode, since in line mode a stray byte left for the
// shell would wait for a whole line; without echo or signals, so that the
// marker shows nowhere; and without blocking, since the job, if it still
// runs, may take a byte first.
std::string PtySession::unread_input()
{
	constexpr char marker = '\x01';
	struct termios now = settings();
	struct termios characters = now;
	characters.c_lflag &=
	    ~static_cast<tcflag_t>(ICANON | ECHO | ISIG | IEXTEN);
	characters.c_cc[VMIN] = 0;
	characters.c_cc[VTIME] = 0;
	set_settings(characters);
	type(std::string(1, marker));

	std::string unread;
	auto deadline = Clock::now() + std::chrono::seconds(10);
	std::string::size_type at;
	while ((at = unread.find(marker)) == std::string::npos &&
	       time_left(deadline).count() > 0) {
		char buf[1024];
		ssize_t got = read(slave_, buf, sizeof buf);
		if (got > 0)
			unread.append(buf, static_cast<std::size_t>(got));
		else
			std::this_thread::sleep_for(
			    std::chrono::milliseconds(5));
	}
	set_settings(now);
	if (at == std::string::npos)
		throw std::runtime_error("the marker typed never arrived");
	unread.erase(at);
	return unread;
}

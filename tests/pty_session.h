#ifndef PTY_SESSION_H
#define PTY_SESSION_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

// Runs a program on a new pseudo-terminal as an interactive shell runs a
// job: a session leader owns the terminal and the job is its foreground
// process group, so Ctrl-C, Ctrl-Z and job control act as they do for a
// person at a real terminal. Every wait is bounded.
class PtySession {
public:
	struct Options {
		std::vector<std::string> env; // empty: the test's own
		std::string stdin_path;       // empty: the terminal
		std::string stdout_path;      // empty: the terminal
	};

	PtySession(const std::vector<std::string> &argv,
	           const Options &options);
	explicit PtySession(const std::vector<std::string> &argv)
	    : PtySession(argv, Options())
	{
	}
	~PtySession();
	PtySession(const PtySession &) = delete;
	PtySession &operator=(const PtySession &) = delete;

	// Reads what the job shows until `text` has appeared `times` times in
	// all that was shown, or the limit passes; says which.
	bool
	wait_for(const std::string &text, int times = 1,
	         std::chrono::milliseconds limit = std::chrono::seconds(10));
	// Everything shown so far, as the terminal received it.
	const std::string &screen() const { return screen_; }

	void type(const std::string &keys);
	void signal_job(int sig);
	void hang_up();

	// The job's next change of state (stopped, continued, ended) as a
	// waitpid(2) status, or none within the limit.
	std::optional<int>
	next_event(std::chrono::milliseconds limit = std::chrono::seconds(10));
	// Waits for the job to end, reading the rest of what it shows.
	std::optional<int> wait_for_end(
	    std::chrono::milliseconds limit = std::chrono::seconds(10));

	struct termios settings() const; // the terminal's, now
	const struct termios &initial_settings() const { return initial_; }
	int unread_input() const; // bytes typed that nobody read

private:
	void drain();
	void end();

	int master_ = -1;
	int slave_ = -1;
	int events_ = -1;
	pid_t leader_ = -1;
	pid_t job_ = -1;
	bool ended_ = false;
	struct termios initial_ {};
	std::string screen_;
};

bool same_settings(const struct termios &a, const struct termios &b);

#endif

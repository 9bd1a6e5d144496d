#ifndef PTY_SESSION_H
#define PTY_SESSION_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>
#include <termios.h>

#include "harness.h"
#include "same_settings.h"

// Runs a program on a new pseudo-terminal as an interactive shell runs a
// job: a session leader owns the terminal and the job is a process group
// of its own, so Ctrl-C, Ctrl-Z and job control act as they do for a
// person at a real terminal. Every wait is bounded.
class PtySession {
public:
	struct Options {
		Environment env = test_environment;
		std::string stdin_path;   // empty: the terminal
		std::string stdout_path;  // empty: the terminal
		bool background = false;  // started as `job &` would be
		std::vector<int> ignored; // signals the job starts with ignored
		// Changes the terminal's settings before the job starts, as
		// a shell's line editor does; none: the terminal's own.
		void (*start_mode)(struct termios &) = nullptr;
		// Descriptors 3 to this one are left open in the job, with
		// room for descriptor_headroom more past them.
		int inherited_up_to = 2;
	};
	// What a job needs free past its inherited descriptors: its dynamic
	// loader and C library open files of their own.
	static constexpr int descriptor_headroom = 256;

	PtySession(const std::vector<std::string> &argv,
	           const Options &options);
	explicit PtySession(const std::vector<std::string> &argv)
	    : PtySession(argv, Options())
	{
	}
	~PtySession();
	PtySession(const PtySession &) = delete;
	PtySession &operator=(const PtySession &) = delete;

	// Reads what the job shows until `text` appears after the last text
	// waited for, or the limit passes; says which.
	bool
	wait_for(const std::string &text,
	         std::chrono::milliseconds limit = std::chrono::seconds(10));
	// Everything shown so far, as the terminal received it.
	const std::string &screen() const { return screen_; }

	void type(const std::string &keys);
	void signal_job(int sig);
	void hang_up();

	// Job control, as the shell does it: take the terminal's foreground
	// from the job; give it back and continue the job (fg); continue it
	// in the background (bg); set the terminal's settings.
	void take_terminal();
	void fg();
	void bg();
	void set_settings(const struct termios &settings);
	// Stops the terminal's output, as another program's tcflow(TCOOFF)
	// does, and starts it again.
	void stop_output();
	void start_output();

	// The job's next change of state (stopped, continued, ended) as a
	// waitpid(2) status, or none within the limit.
	std::optional<int>
	next_event(std::chrono::milliseconds limit = std::chrono::seconds(10));
	// Waits for the job to end, reading the rest of what it shows.
	std::optional<int> wait_for_end(
	    std::chrono::milliseconds limit = std::chrono::seconds(10));

	struct termios settings() const; // the terminal's, now
	const struct termios &initial_settings() const { return initial_; }
	// Waits until the terminal has these settings; says whether it did.
	bool wait_for_settings(
	    const struct termios &expected,
	    std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
	// Reads and returns what was typed and nobody read, which is gone
	// after: the last look a test takes at the terminal's input.
	std::string unread_input();

private:
	void drain();
	void end();
	void tell_leader(char command);

	int master_ = -1;
	int slave_ = -1;
	int events_ = -1;
	int commands_ = -1;
	pid_t leader_ = -1;
	pid_t job_ = -1;
	bool ended_ = false;
	struct termios initial_ {};
	std::string screen_;
	std::string::size_type cursor_ = 0;
};

// Reads what `fd` shows into `shown` until `text` appears at or after
// `from`, or `limit` passes; returns where it appears, or npos.
std::string::size_type read_until(int fd, std::string &shown,
                                  const std::string &text,
                                  std::string::size_type from,
                                  std::chrono::milliseconds limit);

// A new pseudo-terminal, controlling no process yet, as POSIX makes one;
// neither side is left open in a program the harness starts.
void open_pseudo_terminal(int &master, int &slave);

// Why no pseudo-terminal can be made here, as in a build root without
// devpts on /dev/pts, or nothing when one can.
std::string pseudo_terminal_missing();

#endif

#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// Runs a program with no terminal anywhere near it, as a script or CI would.

enum class Input {
	dev_null,
	idle_pipe, // open, but nothing is ever written to it
};

enum class Output {
	pipe,
	dev_full,
	closed,
	reader_gone, // a pipe whose reader has closed, with SIGPIPE ignored
};

struct Launch {
	std::string program;
	// As the program sees it, argv[0] included.
	std::vector<std::string> argv;
	std::optional<std::vector<std::string>> env; // none: the test's own
	Input input = Input::dev_null;
	Output output = Output::pipe;
	std::chrono::milliseconds limit = std::chrono::seconds(10);
};

struct Outcome {
	bool finished = false; // false: still running at the limit, and killed
	int status = 0;        // as waitpid(2) gives it
	std::string out;       // with Output::pipe only
	std::string err;
};

Outcome run(const Launch &launch);

// A string vector as the null-terminated array that exec and spawn take.
std::vector<char *> c_strings(const std::vector<std::string> &strings);

#endif

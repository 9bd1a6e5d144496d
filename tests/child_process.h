#ifndef CHILD_PROCESS_H
#define CHILD_PROCESS_H

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "harness.h"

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
	hung_up_terminal, // a pseudo-terminal whose other side has closed
};

struct Launch {
	std::string program = {};
	// As the program sees it, argv[0] included.
	std::vector<std::string> argv = {};
	Environment env = test_environment;
	Input input = Input::dev_null;
	Output output = Output::pipe;
	std::chrono::milliseconds limit = std::chrono::seconds(10);
};

struct Outcome {
	// As waitpid(2) gives it; none: still running at the limit, and killed.
	std::optional<int> status;
	std::string out; // with Output::pipe only
	std::string err;
};

Outcome run(const Launch &launch);

#endif

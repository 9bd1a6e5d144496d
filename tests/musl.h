#ifndef MUSL_H
#define MUSL_H

#include <fstream>
#include <iterator>
#include <string>

// Whether the program under test is built against musl, whose gettext
// reads no LANGUAGE, whose locales are all UTF-8, whose SIGRTMIN is not
// glibc's, and whose words for some errors are its own: its dynamic
// loader's name says so.
inline bool built_against_musl()
{
	static const bool musl = [] {
		std::ifstream program(SOLVER_PATH, std::ios::binary);
		std::string bytes{std::istreambuf_iterator<char>(program), {}};
		return bytes.find("/ld-musl-") != std::string::npos;
	}();
	return musl;
}

#endif

#ifndef TEMP_FILE_H
#define TEMP_FILE_H

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>
#include <unistd.h>

// A file for a run's standard output, removed when the test is done.
class TempFile {
public:
	TempFile()
	{
		std::string pattern =
		    testing::TempDir() + "solver-stdout-XXXXXX";
		int fd = mkstemp(pattern.data());
		if (fd == -1)
			throw std::system_error(errno, std::generic_category(),
			                        pattern);
		close(fd);
		path_ = pattern;
	}
	~TempFile() { unlink(path_.c_str()); }
	TempFile(const TempFile &) = delete;
	TempFile &operator=(const TempFile &) = delete;

	const std::string &path() const { return path_; }
	std::string contents() const
	{
		std::ifstream in(path_, std::ios::binary);
		std::ostringstream text;
		text << in.rdbuf();
		return text.str();
	}

private:
	std::string path_;
};

// A folder of the test's own, removed with what is in it when the test is
// done; its name is new for every run, so that suites running at once
// never meet in it.
class TempFolder {
public:
	TempFolder()
	{
		std::string pattern =
		    testing::TempDir() + "solver-folder-XXXXXX";
		if (mkdtemp(pattern.data()) == nullptr)
			throw std::system_error(errno, std::generic_category(),
			                        pattern);
		path_ = pattern;
	}
	~TempFolder() { std::filesystem::remove_all(path_); }
	TempFolder(const TempFolder &) = delete;
	TempFolder &operator=(const TempFolder &) = delete;

	const std::filesystem::path &path() const { return path_; }

private:
	std::filesystem::path path_;
};

#endif

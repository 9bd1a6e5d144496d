// A paste is one key, however long it takes and wherever its chunks are
// cut: none of it reaches the shell.

#include "hold_test.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// Lines a shell would run, in scripts whose characters take two and three
// bytes, with arrow keys in them, and as a bracketed paste whose 13-byte
// chunks cut its end marker after ESC [ 2 0.
const std::string chinese_lines =
    "echo 中文粘贴测试 >> log\recho 第二行 >> log\r";
const std::string russian_lines =
    "echo Привет мир >> log\recho ещё строка >> log\r";
const std::string lines_with_arrows =
    "echo ab\x1b[D\x1b[Dc >> log\x1b[C\recho d\x1b[A\x1b[B >> log\r";
const std::string bracketed_line = "\x1b[200~echo one >> log\r\x1b[201~";

struct Paste {
	const char *name;
	std::size_t chunk; // bytes written at a time
	std::chrono::milliseconds gap;
	std::string text = paste_of_commands();
};

class Pasted : public testing::TestWithParam<Paste> {};

// A paste at the prompt is one key, even when it comes in chunks over a
// slow link: none of it reaches the shell, where its lines would run as
// commands.
TEST_P(Pasted, EndsTheHoldAndNoneOfItIsLeftForTheShell)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest =
	    type_apart(session, chunks_of(GetParam().text, GetParam().chunk),
	               GetParam().gap);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, Pasted,
    testing::Values(
	Paste{"one_write", 64 * 1024, 0ms}, Paste{"in_chunks", 512, 5ms},
	// 512 bytes each 80 ms, for two seconds
	Paste{"slow_link", 512, 80ms},
	// the longer quiet from the second key on
	Paste{"two_keys_then_more", 2, 150ms, "abcd"},
	Paste{"chunks_200ms_apart", 512, 200ms,
              paste_of_commands().substr(0, 2048)},
	Paste{"chunks_250ms_apart", 512, 250ms,
              paste_of_commands().substr(0, 4096)},
	// longer than a signal waits behind a burst, slowly,
        // and with the markers of a bracketed paste
	Paste{"for_4s_in_8_byte_chunks", 8, 80ms,
              paste_of_commands().substr(0, 400)},
	Paste{"bracketed_for_4s_in_8_byte_chunks", 8, 80ms,
              "\x1b[200~" + paste_of_commands().substr(0, 384) + "\x1b[201~"},
	Paste{"for_4s_in_512_byte_chunks", 512, 80ms,
              paste_of_commands("", 25 * 1024)},
	// a key at a time, 20 ms apart, for a second
	Paste{"typed_steadily", 1, 20ms, std::string(50, 'a')},
	// cut inside characters, sequences and the end marker,
        // slowly
	Paste{"chinese_in_8_byte_chunks_200ms_apart", 8, 200ms, chinese_lines},
	Paste{"russian_in_7_byte_chunks_200ms_apart", 7, 200ms, russian_lines},
	Paste{"arrows_in_5_byte_chunks_200ms_apart", 5, 200ms,
              lines_with_arrows},
	Paste{"bracketed_cut_in_its_end_marker_200ms_apart", 13, 200ms,
              bracketed_line},
	Paste{"chinese_in_8_byte_chunks_280ms_apart", 8, 280ms, chinese_lines},
	Paste{"russian_in_7_byte_chunks_280ms_apart", 7, 280ms, russian_lines},
	Paste{"arrows_in_5_byte_chunks_280ms_apart", 5, 280ms,
              lines_with_arrows},
	Paste{"bracketed_cut_in_its_end_marker_280ms_apart", 13, 280ms,
              bracketed_line}),
    RowName());

// A read of the terminal that a signal interrupts, with the terminal still
// the run's own, loses nothing: strace fails the second with EINTR, as a
// Control-C or a stop in the middle of a paste would.
TEST(Hold, ReadsAPasteToItsEndThroughAnInterruptedRead)
{
	if (std::string missing = strace_missing(); !missing.empty())
		GTEST_SKIP() << missing;
	PtySession session(
	    under_strace("-e trace=read -e inject=read:error=EINTR:when=2"));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, paste_parts(3), 80ms);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

} // namespace

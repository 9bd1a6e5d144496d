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

// `text` in parts of `size` bytes, `gap` apart: the row tells something
// only when they came less than `within` apart.
struct Paste {
	const char *name;
	std::size_t chunk;
	std::chrono::milliseconds gap;
	std::string text = paste_of_commands();
	std::chrono::milliseconds within = paste_wait;
};

class Pasted : public AtATerminalWith<Paste> {};

// A paste at the prompt is one key, even when it comes in chunks over a
// slow link: none of it reaches the shell, where its lines would run as
// commands. A bracketed paste is one however slowly its chunks come.
TEST_P(Pasted, EndsTheHoldAndNoneOfItIsLeftForTheShell)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest =
	    type_apart(session, chunks_of(GetParam().text, GetParam().chunk),
	               GetParam().gap);
	if (longest >= GetParam().within)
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
              bracketed(paste_of_commands().substr(0, 384))},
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
              bracketed_line},
	// Bracketed, with gaps past a paste's quiet: as a slow link's lost
        // packet sent again holds it up, and cut right after its start
        // marker, and inside its characters and its end marker.
	Paste{"bracketed_in_chunks_700ms_apart", 512, 700ms,
              bracketed(paste_of_commands().substr(0, 1500)), bracketed_wait},
	Paste{"bracketed_start_marker_then_120ms", 6, 120ms,
              bracketed("echo one >> log\r"), bracketed_wait},
	Paste{"bracketed_chinese_in_8_byte_chunks_700ms_apart", 8, 700ms,
              bracketed(chinese_lines.substr(0, 25)), bracketed_wait},
	// Held up past 2.5 s, as a packet lost twice in a row holds it up;
        // and cut inside its start marker after ESC [ 2 0 and after
        // ESC [ 2 0 0, for a second each.
	Paste{"bracketed_in_two_chunks_3s_apart", 2506, 3000ms,
              bracketed(paste_of_commands().substr(0, 5000)), bracketed_wait},
	Paste{"bracketed_cut_after_esc_bracket_20_for_1s", 4, 1000ms,
              bracketed("ls\r"), bracketed_wait},
	Paste{"bracketed_cut_after_esc_bracket_200_for_1s", 5, 1000ms,
              bracketed("ls\r"), bracketed_wait}),
    RowName());

struct Terminal {
	const char *name;
	std::optional<std::string> term; // none: TERM unset
	bool bracketed;
};

class AskedToBracketPastes : public AtATerminalWith<Terminal> {};

// The terminal is asked to bracket pastes with the prompt, and to stop
// with the newline that ends its line, where TERM names one; where TERM is
// unset, empty or dumb, nothing is asked, since such a terminal would show
// the request.
TEST_P(AskedToBracketPastes, WhereTermNamesATerminal)
{
	PtySession::Options options;
	options.env = {"LC_ALL=C"};
	if (GetParam().term)
		options.env.push_back("TERM=" + *GetParam().term);
	PtySession session({SOLVER_PATH}, options);
	ASSERT_TRUE(session.wait_for(english_prompt)) << session.screen();

	session.type("x");

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	if (GetParam().bracketed)
		EXPECT_EQ(session.screen(),
		          answer_on_screen + prompt + prompt_ended);
	else
		EXPECT_EQ(session.screen(),
		          answer_on_screen + english_prompt + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(
    Hold, AskedToBracketPastes,
    testing::Values(Terminal{"xterm", "xterm", true},
                    Terminal{"linux_console", "linux", true},
                    Terminal{"screen", "screen-256color", true},
                    Terminal{"unset", std::nullopt, false},
                    Terminal{"empty", "", false},
                    Terminal{"dumb", "dumb", false}),
    RowName());

// A read of the terminal that a signal interrupts, with the terminal still
// the run's own, loses nothing: strace fails the second with EINTR, as a
// Control-C or a stop in the middle of a paste would.
TEST_F(Hold, ReadsAPasteToItsEndThroughAnInterruptedRead)
{
	SKIP_IF_MISSING(strace_missing());
	PtySession session(
	    under_strace("-e trace=read -e inject=read:error=EINTR:when=2"));
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, paste_parts(3), 80ms);
	if (longest >= paste_wait)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

} // namespace

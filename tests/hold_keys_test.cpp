// What ends the hold: any one key, whole, however its bytes arrive, and
// only what came in its burst.

#include "hold_test.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

class AnyKey : public AtATerminalWith<Typed> {};

// One key, however many bytes it sends and however they arrive, releases
// the hold without Enter; it is not echoed and nothing of it is left for
// the shell to read.
TEST_P(AnyKey, ReleasesTheHoldOnceAndLeavesNoTrace)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);

	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, AnyKey,
    testing::Values(
	Typed{"letter", {"x"}}, Typed{"space", {" "}}, Typed{"enter", {"\r"}},
	Typed{"escape", {"\x1b"}}, Typed{"up_arrow", {"\x1b[A"}},
	Typed{"f1", {"\x1bOP"}}, Typed{"f5", {"\x1b[15~"}},
	Typed{"ctrl_d", {"\x04"}}, Typed{"ctrl_v", {"\x16"}},
	Typed{"two_byte_letter", {"\xc3\xa9"}}, Typed{"ctrl_s", {"\x13"}},
	Typed{"ctrl_q", {"\x11"}},
	Typed{"hundred_bytes", {std::string(100, 'a')}},
	Typed{"up_arrow_split", {"\x1b", "[A"}},
	Typed{"f1_split", {"\x1bO", "P"}}, Typed{"f5_split", {"\x1b[1", "5~"}},
	Typed{"e_acute_split", {"\xc3", "\xa9"}},
	Typed{"han_split", {"\xe4\xb8", "\xad"}},
	Typed{"emoji_split", {"\xf0\x9f", "\x98\x80"}},
	Typed{"emoji_split_before_last", {"\xf0\x9f\x98", "\x80"}},
	Typed{"thai_split", {"\xe0\xb8", "\x81"}},
	Typed{"alt_up_arrow_split", {"\x1b\x1b", "[A"}},
	Typed{"shift_f3", {"\x1b[1;2R"}},
	// urxvt's Shift with Delete, and y after it in the same burst.
	Typed{"urxvt_shift_delete_then_y", {"\x1b[3$y"}},
	// Alt and a key, where Alt sends ESC first, and what a Latin-1
        // terminal sends for e acute: the start of a sequence, alone.
	Typed{"alt_left_bracket", {"\x1b["}}, Typed{"alt_shift_o", {"\x1bO"}},
	Typed{"alt_shift_p", {"\x1bP"}}, Typed{"alt_right_bracket", {"\x1b]"}},
	Typed{"alt_underscore", {"\x1b_"}}, Typed{"alt_shift_x", {"\x1bX"}},
	Typed{"alt_caret", {"\x1b^"}}, Typed{"latin1_e_acute", {"\xe9"}},
	Typed{"alt_left_bracket_then_1", {"\x1b[", "1"}},
	// What the terminal sends of its own accord, with a key after it.
	Typed{"click_then_key", {"\x1b[<0;10;5Mx"}},
	Typed{"utf8_click_then_key", {"\x1b[M \xc2\x84!x"}},
	Typed{"x10_click_at_column_162_then_key", {"\x1b[M \xc2!x"}},
	Typed{"x10_click_at_row_162_then_key", {"\x1b[M !\xc2x"}},
	// C0 and E0 lead no two-byte character: they are coordinates alone.
	Typed{"x10_click_at_column_160_row_96_then_key", {"\x1b[M \xc0\x80x"}},
	Typed{"x10_click_at_column_192_row_96_then_key", {"\x1b[M \xe0\x80x"}},
	Typed{"focus_then_key", {"\x1b[Ix"}},
	Typed{"osc_reply_then_key", {"\x1b]11;rgb:0000/0000/0000\ax"}},
	Typed{"dcs_reply_then_key", {"\x1bP1$r0m\x1b\\x"}},
	Typed{"utf8_click_at_row_100_then_key", {"\x1b[M !\xc2\x84x"}},
	Typed{"decimal_click_then_key", {"\x1b[32;10;5Mx"}},
	Typed{"urxvt_click_at_column_225_then_key", {"\x1b[M \x01!x"}},
	Typed{"click_cut_at_a_lead_then_click_then_key",
              {"\x1b[M !\xc2\x1b[M\x80!!x"}},
	// A byte that cannot continue a character ends it; ESC ends a
        // string that it does not terminate; the Linux console's F1 is
        // ESC [ [ A.
	Typed{"latin1_e_acute_then_up_arrow_split", {"\xe9\x1b[", "A"}, 80ms},
	Typed{"unterminated_osc_then_up_arrow", {"\x1b]11;x\x1b[A"}},
	Typed{"linux_f1_split", {"\x1b[[", "A"}, 80ms},
	// Keys faster than one in 50 ms are one burst.
	Typed{"two_keys_30ms_apart", {"x", "y"}, 30ms, key_wait},
	// After a click, the Escape key alone, in a burst of its own.
	Typed{"click_then_escape_300ms_later",
              {"\x1b[M \x01!", "\x1b"},
              300ms,
              10s}),
    RowName());

class KeyThenTheShells : public AtATerminalWith<Typed> {};

// One key's burst ends after a short quiet, so that what is typed soon
// after it (the last part), meant for the shell, is left for the shell.
TEST_P(KeyThenTheShells, LeavesWhatComesAfterTheKeyForTheShell)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	type_apart(session, GetParam().parts, GetParam().gap);

	EXPECT_TRUE(exited_with(session.wait_for_end(), 0));
	EXPECT_EQ(session.unread_input(), GetParam().parts.back());
	EXPECT_TRUE(settings_are(session, session.initial_settings()));
}

INSTANTIATE_TEST_SUITE_P(
    Hold, KeyThenTheShells,
    testing::Values(
	Typed{"letter", {"x", "ls"}, 250ms},
	// Each ends where nothing more is awaited: ~ and @
        // end a sequence, a character's last byte ends it,
        // and a Latin-1 letter is one byte.
	Typed{"f5", {"\x1b[15~", "ls"}, 120ms},
	Typed{"ctrl_shift_insert", {"\x1b[2@", "ls"}, 120ms},
	Typed{"e_acute", {"\xc3\xa9", "ls"}, 120ms},
	Typed{"latin1_pound", {"\xa3", "ls"}, 120ms},
	// A Latin-1 letter that begins no UTF-8 character, and urxvt's
        // Shift with Delete, are keys whole at once.
	Typed{"latin1_thorn_then_80ms", {"\xfe", "ls"}, 80ms},
	Typed{"urxvt_shift_delete_then_80ms", {"\x1b[3$", "ls"}, 80ms},
	// Each wait's length, with a margin: a key's, the
        // rest of a sequence's, and a paste's.
	Typed{"letter_then_80ms", {"x", "ls"}, 80ms},
	Typed{"escape_then_250ms", {"\x1b", "ls"}, 250ms},
	Typed{"two_keys_then_450ms", {"ab", "ls"}, 450ms},
	// An empty bracketed paste is a paste; a start marker
        // whose end never comes holds the run for the
        // brackets' quiet.
	Typed{"empty_bracketed_paste_then_450ms",
              {"\x1b[200~\x1b[201~", "ls"},
              450ms},
	Typed{"start_marker_alone_then_5500ms", {"\x1b[200~", "ls"}, 5500ms}),
    RowName());

// Keys that come faster than one in 50 ms, as a held key's repeats do once
// its delay has passed, are one burst however long they go on: the hold
// ends once they stop, and none of them is left for the shell.
TEST_F(Hold, KeysFasterThanTheKeyGapAreOneBurstHoweverLong)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	std::optional<int> status = hold_down_a_key(session, 4s);
	EXPECT_FALSE(status) << "ended while the key was held";

	expect_released(session);
}

} // namespace

// What the terminal sends of its own accord is not a key: the hold reads
// it and goes on.

#include "hold_test.h"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

class NotAKey : public AtATerminalWith<Typed> {};

// Mouse and focus reports and replies to queries come from the terminal,
// not from a person pressing a key: they are read and dropped, however
// they arrive, the hold goes on, and the next key ends it.
TEST_P(NotAKey, IsReadAndTheHoldGoesOn)
{
	PtySession session({SOLVER_PATH});
	ASSERT_TRUE(session.wait_for(prompt)) << session.screen();

	auto longest = type_apart(session, GetParam().parts, GetParam().gap);
	if (longest >= GetParam().within)
		GTEST_SKIP() << held_up(longest);
	EXPECT_FALSE(session.next_event(500ms)) << "ended the hold";

	session.type("x");
	expect_released(session);
}

INSTANTIATE_TEST_SUITE_P(
    Hold, NotAKey,
    testing::Values(
	// A click as a person makes it: the release 100 ms after the press.
	Typed{"x10_click", {"\x1b[M !!", "\x1b[M#!!"}, 100ms},
	Typed{"x10_split_before_last", {"\x1b[M !", "!"}},
	Typed{"sgr_click", {"\x1b[<0;10;5M", "\x1b[<0;10;5m"}, 100ms},
	Typed{"sgr_wheel", {"\x1b[<64;10;5M"}},
	Typed{"sgr_motion", {"\x1b[<35;10;5M\x1b[<35;11;5M\x1b[<35;12;5M"}},
	Typed{"decimal_click", {"\x1b[32;10;5M", "\x1b[35;10;5M"}, 100ms},
	Typed{"focus_in", {"\x1b[I"}}, Typed{"focus_out", {"\x1b[O"}},
	// Past column or row 95, xterm's UTF-8 mouse mode (1005) sends a
        // coordinate in two bytes; the plain form sends it in one byte that
        // may look like the first of two.
	Typed{"utf8_click_at_column_100",
              {"\x1b[M \xc2\x84%", "\x1b[M#\xc2\x84%"},
              100ms},
	Typed{"utf8_click_at_row_200",
              {"\x1b[M !\xc3\xa8", "\x1b[M#!\xc3\xa8"},
              100ms},
	Typed{"utf8_wheel", {"\x1b[M`\xc2\x84\xc2\x84"}},
	Typed{"utf8_motion",
              {"\x1b[MC\xc2\x84!\x1b[MC\xc2\x85!\x1b[MC\xc2\x86!"}},
	Typed{"utf8_click_split", {"\x1b[M \xc2", "\x84%"}},
	Typed{"utf8_click_at_column_96",
              {"\x1b[M \xc2\x80!", "\x1b[M#\xc2\x80!"},
              100ms},
	Typed{"utf8_click_at_column_159",
              {"\x1b[M \xc2\xbf!", "\x1b[M#\xc2\xbf!"},
              100ms},
	// 95 is sent as 7F in either form, and past 222 xterm's plain form
        // sends 00.
	Typed{"click_at_column_95", {"\x1b[M \x7f!", "\x1b[M#\x7f!"}, 100ms},
	Typed{"click_at_row_95", {"\x1b[M !\x7f", "\x1b[M#!\x7f"}, 100ms},
	Typed{"drag_across_column_95",
              {"\x1b[M \x7e!", "\x1b[M@\x7f!\x1b[M@\x80!", "\x1b[M#\x80!"}},
	Typed{"x10_click_past_column_222",
              {"\x1b[M \x00!"s, "\x1b[M#\x00!"s},
              100ms},
	Typed{"x10_wheel_past_column_222", {"\x1b[M`\x00\x93"s}},
	Typed{"x10_motion_past_column_222",
              {"\x1b[MC\xff!\x1b[MC\x00!\x1b[MC\x00\""s}},
	Typed{
	    "x10_click_at_column_100", {"\x1b[M \x84%", "\x1b[M#\x84%"}, 100ms},
	Typed{"x10_click_at_column_170_row_100",
              {"\x1b[M \xca\x84", "\x1b[M#\xca\x84"},
              100ms},
	Typed{"x10_cut_short_by_sgr", {"\x1b[M\x1b[<0;10;5M"}},
	Typed{"primary_attributes", {"\x1b[?64;1;2;6;22c"}},
	Typed{"secondary_attributes", {"\x1b[>41;371;0c"}},
	Typed{"tertiary_attributes", {"\x1b[=1;2c"}},
	Typed{"status_ok", {"\x1b[0n"}}, Typed{"status_bad", {"\x1b[3n"}},
	Typed{"window_size", {"\x1b[8;24;80t"}},
	Typed{"window_state", {"\x1b[1t"}},
	Typed{"mode_report", {"\x1b[4;2$y"}},
	Typed{"osc_split", {"\x1b]11;rgb:0000/0000/0000", "\a"}},
	Typed{"osc_ended_by_st", {"\x1b]11;rgb:0000/0000/0000\x1b\\"}},
	Typed{"osc_cut_short", {"\x1b]11;rgb:0000"}},
	Typed{"dcs_split", {"\x1bP1$r0m", "\x1b\\"}},
	Typed{"apc_reply", {"\x1b_Gi=1;OK\x1b\\"}},
	Typed{"sos_string", {"\x1bXtext\x1b\\"}},
	Typed{"pm_string", {"\x1b^text\x1b\\"}},
	Typed{"attributes_cut_short", {"\x1b[?64;1"}},
	// urxvt's plain form past column or row 223 wraps to 01-1F.
	Typed{"urxvt_click_at_column_225",
              {"\x1b[M \x01!", "\x1b[M#\x01!"},
              100ms},
	Typed{"urxvt_click_at_column_240",
              {"\x1b[M \x10!", "\x1b[M#\x10!"},
              100ms},
	Typed{"urxvt_click_at_column_255",
              {"\x1b[M \x1f!", "\x1b[M#\x1f!"},
              100ms},
	Typed{
	    "urxvt_click_at_row_230", {"\x1b[M !\x06", "\x1b[M#!\x06"}, 100ms},
	Typed{"urxvt_wheel_at_column_240", {"\x1b[M`\x10\x06"}}),
    RowName());

} // namespace

// What a burst of terminal input holds, byte string by byte string, with
// no terminal and no clock: a key, no key, or a key still to come, and
// which quiet would end the burst there.

#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "key_parser.h"
#include "row_name.h"

void PrintTo(Holds holds, std::ostream *os)
{
	constexpr const char *names[] = {"no_key", "key", "key_to_come"};
	*os << names[static_cast<int>(holds)];
}

void PrintTo(Quiet quiet, std::ostream *os)
{
	constexpr const char *names[] = {"after_a_key", "for_a_sequence",
	                                 "after_a_paste"};
	*os << names[static_cast<int>(quiet)];
}

namespace {

using namespace std::string_literals;

struct Burst {
	const char *name;
	std::string bytes;
	Holds holds;
	Quiet quiet;
};

constexpr Holds key = Holds::key;
constexpr Holds no_key = Holds::no_key;
constexpr Holds key_to_come = Holds::key_to_come;
constexpr Quiet after_a_key = Quiet::after_a_key;
constexpr Quiet for_a_sequence = Quiet::for_a_sequence;
constexpr Quiet after_a_paste = Quiet::after_a_paste;

class WhatABurstHolds : public testing::TestWithParam<Burst> {};

TEST_P(WhatABurstHolds, AndWhichQuietEndsIt)
{
	KeyParser parser;
	for (char c : GetParam().bytes)
		parser.feed(static_cast<unsigned char>(c));

	EXPECT_EQ(parser.holds(), GetParam().holds);
	EXPECT_EQ(parser.quiet(), GetParam().quiet);
}

// Keys: every one ends the hold, whole, however many bytes it sends; the
// start of a key's sequence, alone, is that key.
INSTANTIATE_TEST_SUITE_P(
    Keys, WhatABurstHolds,
    testing::Values(
	Burst{"letter", "x", key, after_a_key},
	Burst{"enter", "\r", key, after_a_key},
	Burst{"ctrl_c_byte", "\x03", key, after_a_key},
	Burst{"nul", "\x00"s, key, after_a_key},
	Burst{"escape", "\x1b", key_to_come, for_a_sequence},
	Burst{"up_arrow", "\x1b[A", key, after_a_key},
	Burst{"up_arrow_cut", "\x1b[", key_to_come, for_a_sequence},
	Burst{"f1", "\x1bOP", key, after_a_key},
	Burst{"f1_cut", "\x1bO", key_to_come, for_a_sequence},
	Burst{"f5", "\x1b[15~", key, after_a_key},
	Burst{"f5_cut", "\x1b[15", key_to_come, for_a_sequence},
	Burst{"shift_f3_or_cursor_report", "\x1b[1;2R", key, after_a_key},
	Burst{"ctrl_shift_insert", "\x1b[2@", key, after_a_key},
	Burst{"alt_x", "\x1bx", key, after_a_key},
	Burst{"alt_up_arrow", "\x1b\x1b[A", key, after_a_key},
	Burst{"alt_escape", "\x1b\x1b", key_to_come, for_a_sequence},
	Burst{"alt_shift_p", "\x1bP", key_to_come, for_a_sequence},
	Burst{"alt_right_bracket", "\x1b]", key_to_come, for_a_sequence},
	Burst{"alt_caret", "\x1b^", key_to_come, for_a_sequence},
	Burst{"alt_underscore", "\x1b_", key_to_come, for_a_sequence},
	Burst{"alt_shift_x", "\x1bX", key_to_come, for_a_sequence},
	Burst{"e_acute", "\xc3\xa9", key, after_a_key},
	Burst{"e_acute_cut", "\xc3", key_to_come, for_a_sequence},
	Burst{"han", "\xe4\xb8\xad", key, after_a_key},
	Burst{"han_cut_before_last", "\xe4\xb8", key_to_come, for_a_sequence},
	Burst{"emoji", "\xf0\x9f\x98\x80", key, after_a_key},
	Burst{"latin1_pound", "\xa3", key, after_a_key},
	Burst{"latin1_e_acute", "\xe9", key_to_come, for_a_sequence},
	// A byte that cannot continue a character ends it, as a key, and is
        // read afresh.
	Burst{"latin1_e_acute_then_up_cut", "\xe9\x1b[", key, for_a_sequence},
	Burst{"latin1_e_acute_then_up", "\xe9\x1b[A", key, after_a_paste},
	Burst{"latin1_e_acute_then_letter", "\xe9x", key, after_a_paste},
	// The Linux console's F1 to F5: one key, however its last byte comes.
	Burst{"linux_f1", "\x1b[[A", key, after_a_key},
	Burst{"linux_f5", "\x1b[[E", key, after_a_key},
	Burst{"linux_f1_cut", "\x1b[[", key_to_come, for_a_sequence},
	Burst{"hundred_bytes", std::string(100, 'a'), key, after_a_paste}),
    RowName());

// What the terminal sends of its own accord: no key, however it ends, and
// a key after it in the same burst is still one.
INSTANTIATE_TEST_SUITE_P(
    NotKeys, WhatABurstHolds,
    testing::Values(
	Burst{"sgr_click", "\x1b[<0;10;5M", no_key, after_a_key},
	Burst{"sgr_release", "\x1b[<0;10;5m", no_key, after_a_key},
	Burst{"sgr_click_cut", "\x1b[<0;10", no_key, for_a_sequence},
	Burst{"decimal_click", "\x1b[32;10;5M", no_key, after_a_key},
	Burst{"decimal_click_then_key", "\x1b[32;10;5Mx", key, after_a_key},
	Burst{"x10_click", "\x1b[M !!", no_key, after_a_key},
	Burst{"x10_click_cut", "\x1b[M !", no_key, for_a_sequence},
	Burst{"x10_click_then_key", "\x1b[M !!x", key, after_a_key},
	Burst{"x10_at_column_95", "\x1b[M \x7f!", no_key, after_a_key},
	Burst{"xterm_x10_past_column_222", "\x1b[M \x00!"s, no_key,
              after_a_key},
	// urxvt wraps the plain form past 223: 01 to 1F are coordinates.
	Burst{"urxvt_click_at_column_225", "\x1b[M \x01!", no_key, after_a_key},
	Burst{"urxvt_click_at_column_227", "\x1b[M \x03!", no_key, after_a_key},
	Burst{"urxvt_click_at_column_240", "\x1b[M \x10!", no_key, after_a_key},
	Burst{"urxvt_click_at_column_250", "\x1b[M \x1a!", no_key, after_a_key},
	Burst{"urxvt_click_at_column_252", "\x1b[M \x1c!", no_key, after_a_key},
	Burst{"urxvt_click_at_column_255", "\x1b[M \x1f!", no_key, after_a_key},
	Burst{"urxvt_click_at_row_230", "\x1b[M !\x06", no_key, after_a_key},
	Burst{"urxvt_wheel_at_column_240", "\x1b[M`\x10\x06", no_key,
              after_a_key},
	Burst{"urxvt_click_then_key", "\x1b[M \x01!x", key, after_a_key},
	Burst{"urxvt_click_then_enter", "\x1b[M \x01!\r", key, after_a_key},
	// Past 95, xterm's UTF-8 form sends two bytes; the plain form sends
        // one that may look like the first of two.
	Burst{"utf8_click_at_column_100", "\x1b[M \xc2\x84%", no_key,
              after_a_key},
	Burst{"utf8_click_at_row_100", "\x1b[M !\xc2\x84", no_key, after_a_key},
	Burst{"utf8_click_at_row_100_then_key", "\x1b[M !\xc2\x84x", key,
              after_a_key},
	Burst{"x10_click_at_column_162", "\x1b[M \xc2!", no_key, after_a_key},
	Burst{"x10_click_at_row_162", "\x1b[M !\xc2", no_key, for_a_sequence},
	Burst{"x10_click_at_row_162_then_key", "\x1b[M !\xc2x", key,
              after_a_key},
	Burst{"x10_cut_short_by_sgr", "\x1b[M\x1b[<0;10;5M", no_key,
              after_a_key},
	// A coordinate's lead byte from a report cut short is not carried
        // into the next one.
	Burst{"x10_cut_at_a_lead_then_click_then_key",
              "\x1b[M !\xc2\x1b[M\x80!!x", key, after_a_key},
	Burst{"focus_in", "\x1b[I", no_key, after_a_key},
	Burst{"focus_out", "\x1b[O", no_key, after_a_key},
	Burst{"primary_attributes", "\x1b[?64;1;2;6;22c", no_key, after_a_key},
	Burst{"primary_attributes_cut", "\x1b[?64;1", no_key, for_a_sequence},
	Burst{"secondary_attributes", "\x1b[>41;371;0c", no_key, after_a_key},
	Burst{"tertiary_attributes", "\x1b[=1;2c", no_key, after_a_key},
	Burst{"status", "\x1b[0n", no_key, after_a_key},
	Burst{"window_size", "\x1b[8;24;80t", no_key, after_a_key},
	Burst{"mode_report", "\x1b[4;2$y", no_key, after_a_key},
	Burst{"osc_by_bel", "\x1b]11;rgb:0000/0000/0000\a", no_key,
              after_a_key},
	Burst{"osc_by_st", "\x1b]11;rgb:0000/0000/0000\x1b\\", no_key,
              after_a_key},
	Burst{"osc_cut", "\x1b]11;rgb:0000", no_key, for_a_sequence},
	Burst{"dcs", "\x1bP1$r0m\x1b\\", no_key, after_a_key},
	Burst{"apc", "\x1b_Gi=1;OK\x1b\\", no_key, after_a_key},
	Burst{"pm", "\x1b^text\x1b\\", no_key, after_a_key},
	Burst{"sos", "\x1bXtext\x1b\\", no_key, after_a_key},
	// ESC inside a string ends it and begins a new sequence.
	Burst{"osc_cut_by_up_arrow", "\x1b]11;x\x1b[A", key, after_a_key},
	Burst{"osc_cut_by_sgr_click", "\x1b]11;x\x1b[<0;1;1M", no_key,
              after_a_key},
	Burst{"attributes_cut_by_sgr_click", "\x1b[?64;1\x1b[<0;1;1M", no_key,
              after_a_key},
	Burst{"reports_then_key", "\x1b[<0;10;5M\x1b[I\x1b[0nx", key,
              after_a_key},
	Burst{"key_then_reports", "x\x1b[<0;10;5M\x1b[O", key, after_a_key}),
    RowName());

// Once more than one key has come, the burst is a paste, and the paste's
// quiet ends it wherever its chunk was cut.
INSTANTIATE_TEST_SUITE_P(
    Pastes, WhatABurstHolds,
    testing::Values(
	Burst{"two_keys", "ab", key, after_a_paste},
	Burst{"cut_after_escape", "ab\x1b", key, after_a_paste},
	Burst{"cut_inside_a_character", "ab\xe4\xb8", key, after_a_paste},
	Burst{"cut_inside_an_arrow", "ls\x1b[", key, after_a_paste},
	Burst{"cut_inside_a_string", "ab\x1b]11;", key, after_a_paste},
	Burst{"bracketed_cut_inside_its_end", "\x1b[200~echo one\r\x1b[20", key,
              after_a_paste},
	Burst{"russian_cut_inside_a_character", "\xd0\x9f\xd1\x80\xd0", key,
              after_a_paste},
	Burst{"keys_among_reports", "a\x1b[<0;1;1Mb", key, after_a_paste}),
    RowName());

} // namespace

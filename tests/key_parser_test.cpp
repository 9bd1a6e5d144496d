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
	                                 "after_a_paste", "in_brackets"};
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
constexpr Quiet in_brackets = Quiet::in_brackets;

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
	Burst{"alt_e_acute", "\x1b\xc3\xa9", key, after_a_key},
	Burst{"alt_up_arrow", "\x1b\x1b[A", key, after_a_key},
	Burst{"alt_f1", "\x1b\x1bOP", key, after_a_key},
	Burst{"alt_escape", "\x1b\x1b", key_to_come, for_a_sequence},
	// Escape, then what the terminal sends of its own accord: the Escape
        // key, not Alt with a report.
	Burst{"escape_then_focus_in", "\x1b\x1b[I", key, after_a_key},
	Burst{"escape_then_sgr_click", "\x1b\x1b[<0;10;5M", key, after_a_key},
	Burst{"escape_then_colour_reply", "\x1b\x1b]11;rgb:0000/0000/0000\a",
              key, after_a_key},
	Burst{"escape_then_x10_click", "\x1b\x1b[M !!", key, after_a_key},
	Burst{"escape_then_click_cut", "\x1b\x1b[<0;10", key, for_a_sequence},
	Burst{"escape_then_parameters_reply", "\x1b\x1b[2;1;1;120;120;1;0x",
              key, after_a_key},
	Burst{"two_escapes_then_focus_in", "\x1b\x1b\x1b[I", key,
              after_a_paste},
	Burst{"escape_then_x10_click_at_row_162_then_key", "\x1b\x1b[M !\xc2x",
              key, after_a_paste},
	Burst{"escape_then_two_reports", "\x1b\x1b[I\x1b[O", key, after_a_key},
	Burst{"escape_then_colour_reply_cut_by_an_arrow",
              "\x1b\x1b]11;rgb:0000\x1b[A", key, after_a_paste},
	// A modified F1 as some terminals send it, with parameters after O.
	Burst{"ctrl_f1_ss3", "\x1bO5P", key, after_a_key},
	Burst{"ctrl_f1_ss3_with_two_parameters", "\x1bO1;5P", key, after_a_key},
	Burst{"shift_f1_ss3_cut", "\x1bO2", key_to_come, for_a_sequence},
	// urxvt's Shift with Insert, Delete, Home, End and the page keys ends
        // in $, and what follows is read afresh.
	Burst{"urxvt_shift_delete", "\x1b[3$", key, after_a_key},
	Burst{"urxvt_shift_delete_then_y", "\x1b[3$y", key, after_a_paste},
	Burst{"urxvt_shift_home_then_enter_and_x", "\x1b[7$\rx", key,
              after_a_paste},
	// A control inside a sequence is a key of its own, as the DEC parser
        // executes it, and the sequence goes on; CAN and SUB cancel it.
	Burst{"enter_inside_an_arrow", "\x1b[\rA", key, after_a_paste},
	Burst{"alt_shift_o_then_backspace", "\x1bO\x7f", key, for_a_sequence},
	Burst{"alt_shift_o_then_ctrl_h", "\x1bO\b", key, for_a_sequence},
	Burst{"linux_f1_cut_by_enter", "\x1b[[\r", key, for_a_sequence},
	Burst{"ctrl_x_inside_an_arrow", "\x1b[1;5\x18", key, after_a_key},
	Burst{"sub_inside_an_arrow", "\x1b[1;5\x1a", key, after_a_key},
	Burst{"ctrl_x_after_escape", "\x1b\x18", key, after_a_key},
	// ESC is no final byte: it begins a sequence of its own.
	Burst{"alt_shift_o_then_up_cut", "\x1bO\x1b[", key, for_a_sequence},
	Burst{"linux_f1_cut_then_up_cut", "\x1b[[\x1b[", key, for_a_sequence},
	Burst{"alt_left_bracket_then_a", "\x1b[a", key, after_a_key},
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
	// Only C2 to F4 lead a character: any other byte is a key alone.
	Burst{"latin1_thorn", "\xfe", key, after_a_key},
	Burst{"latin1_two_thorns", "\xfe\xfe", key, after_a_paste},
	Burst{"latin1_a_grave", "\xc0", key, after_a_key},
	Burst{"latin1_a_acute", "\xc1", key, after_a_key},
	Burst{"latin1_o_tilde", "\xf5", key, after_a_key},
	Burst{"latin1_y_diaeresis", "\xff", key, after_a_key},
	Burst{"c1_byte", "\x85", key, after_a_key},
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
	Burst{"sgr_wheel", "\x1b[<64;10;5M", no_key, after_a_key},
	Burst{"sgr_motion", "\x1b[<35;10;5M\x1b[<35;11;5M\x1b[<35;12;5M",
              no_key, after_a_key},
	Burst{"decimal_click", "\x1b[32;10;5M", no_key, after_a_key},
	Burst{"decimal_click_then_key", "\x1b[32;10;5Mx", key, after_a_key},
	Burst{"x10_click", "\x1b[M !!", no_key, after_a_key},
	Burst{"x10_click_cut", "\x1b[M !", no_key, for_a_sequence},
	Burst{"x10_click_then_key", "\x1b[M !!x", key, after_a_key},
	Burst{"x10_at_column_95", "\x1b[M \x7f!", no_key, after_a_key},
	Burst{"xterm_x10_past_column_222", "\x1b[M \x00!"s, no_key,
              after_a_key},
	Burst{"xterm_x10_wheel_past_column_222", "\x1b[M`\x00\x93"s, no_key,
              after_a_key},
	Burst{"xterm_x10_motion_past_column_222",
              "\x1b[MC\xff!\x1b[MC\x00!\x1b[MC\x00\""s, no_key, after_a_key},
	Burst{"x10_at_row_95", "\x1b[M !\x7f", no_key, after_a_key},
	Burst{"x10_drag_across_column_95",
              "\x1b[M \x7e!\x1b[M@\x7f!\x1b[M@\x80!\x1b[M#\x80!", no_key,
              after_a_key},
	Burst{"x10_click_at_column_100", "\x1b[M \x84%", no_key, after_a_key},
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
	Burst{"urxvt_click_at_column_248", "\x1b[M \x18!", no_key, after_a_key},
	Burst{"urxvt_click_then_key", "\x1b[M \x01!x", key, after_a_key},
	Burst{"urxvt_click_then_enter", "\x1b[M \x01!\r", key, after_a_key},
	// Past 95, xterm's UTF-8 form sends two bytes; the plain form sends
        // one that may look like the first of two.
	Burst{"utf8_click_at_column_100", "\x1b[M \xc2\x84%", no_key,
              after_a_key},
	Burst{"utf8_click_at_column_96", "\x1b[M \xc2\x80!", no_key,
              after_a_key},
	Burst{"utf8_click_at_column_159", "\x1b[M \xc2\xbf!", no_key,
              after_a_key},
	Burst{"utf8_click_at_row_200", "\x1b[M !\xc3\xa8", no_key, after_a_key},
	Burst{"utf8_click_at_column_and_row_1952", "\x1b[M \xdf\x80\xdf\x80",
              no_key, after_a_key},
	Burst{"utf8_click_at_column_2015", "\x1b[M \xdf\xbf!", no_key,
              after_a_key},
	Burst{"utf8_wheel", "\x1b[M`\xc2\x84\xc2\x84", no_key, after_a_key},
	Burst{"utf8_motion", "\x1b[MC\xc2\x84!\x1b[MC\xc2\x85!\x1b[MC\xc2\x86!",
              no_key, after_a_key},
	Burst{"utf8_click_cut_inside_a_coordinate", "\x1b[M \xc2", no_key,
              for_a_sequence},
	Burst{"utf8_click_at_row_100", "\x1b[M !\xc2\x84", no_key, after_a_key},
	Burst{"utf8_click_at_row_100_then_key", "\x1b[M !\xc2\x84x", key,
              after_a_key},
	Burst{"x10_click_at_column_162", "\x1b[M \xc2!", no_key, after_a_key},
	Burst{"x10_click_at_row_162", "\x1b[M !\xc2", no_key, for_a_sequence},
	Burst{"x10_click_at_row_162_then_key", "\x1b[M !\xc2x", key,
              after_a_key},
	// 162 to 191 lead a two-byte character, so the plain form there reads
        // as the UTF-8 form's first byte; no byte but 80 to BF continues it.
	Burst{"x10_click_at_column_170_row_100", "\x1b[M \xca\x84", no_key,
              for_a_sequence},
	Burst{"x10_click_at_column_162_row_160_then_key", "\x1b[M \xc2\xc0x",
              key, after_a_key},
	// C0 and E0 lead no two-byte character: they are coordinates alone.
	Burst{"x10_click_at_column_160_row_96_then_key", "\x1b[M \xc0\x80x",
              key, after_a_key},
	Burst{"x10_click_at_column_192_row_96_then_key", "\x1b[M \xe0\x80x",
              key, after_a_key},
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
	Burst{"status_bad", "\x1b[3n", no_key, after_a_key},
	Burst{"status_odd_parameters", "\x1b[10;20n", no_key, after_a_key},
	Burst{"private_status", "\x1b[?50n", no_key, after_a_key},
	Burst{"extended_cursor_report", "\x1b[?1;2;1R", no_key, after_a_key},
	Burst{"window_size", "\x1b[8;24;80t", no_key, after_a_key},
	Burst{"window_state", "\x1b[1t", no_key, after_a_key},
	Burst{"window_position", "\x1b[3;10;20t", no_key, after_a_key},
	Burst{"mode_report", "\x1b[4;2$y", no_key, after_a_key},
	Burst{"mode_report_without_dollar", "\x1b[4;2y", no_key, after_a_key},
	Burst{"private_mode_report", "\x1b[?1;2$y", no_key, after_a_key},
	// DECREQTPARM's reply, which VTE's terminals, urxvt and screen send.
	Burst{"parameters_reply", "\x1b[2;1;1;120;120;1;0x", no_key,
              after_a_key},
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
	Burst{"osc_cut_by_focus_in", "\x1b]11;x\x1b\x1b[I", no_key,
              after_a_key},
	Burst{"osc_cut_by_sgr_click", "\x1b]11;x\x1b[<0;1;1M", no_key,
              after_a_key},
	Burst{"attributes_cut_by_sgr_click", "\x1b[?64;1\x1b[<0;1;1M", no_key,
              after_a_key},
	Burst{"reports_then_key", "\x1b[<0;10;5M\x1b[I\x1b[0nx", key,
              after_a_key},
	// A control is a key, inside a report as anywhere; CAN and SUB cancel
        // the report.
	Burst{"enter_inside_a_click", "\x1b[<0;10\r;5M", key, after_a_key},
	Burst{"ctrl_x_inside_a_colour_reply", "\x1b]11;rgb\x18", key,
              after_a_key},
	Burst{"sub_inside_a_click", "\x1b[<0;1\x1a", key, after_a_key},
	Burst{"key_then_reports", "x\x1b[<0;10;5M\x1b[O", key, after_a_key},
	// Alt with P, ], X, ^ or _ begins a string: a key within 150 ms is
        // taken for its content, and a report for Alt with [ and a letter.
	Burst{"alt_shift_p_then_key", "\x1bPx", no_key, for_a_sequence},
	Burst{"alt_left_bracket_then_i", "\x1b[I", no_key, after_a_key}),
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

	Burst{"russian_cut_inside_a_character", "\xd0\x9f\xd1\x80\xd0", key,
              after_a_paste},
	Burst{"keys_among_reports", "a\x1b[<0;1;1Mb", key, after_a_paste}),
    RowName());

// A bracketed paste is a paste from its start marker on, and the quiet
// inside its brackets is theirs, whatever the paste holds, until its end
// marker; after that, the paste's.
INSTANTIATE_TEST_SUITE_P(
    BracketedPastes, WhatABurstHolds,
    testing::Values(
	Burst{"start_marker_alone", "\x1b[200~", key, in_brackets},
	// No key's sequence begins ESC [ 2 0 0, and F9's ESC [ 2 0 is one only
        // with its ~: cut there, it waits as inside the brackets.
	Burst{"start_marker_cut", "\x1b[200", key_to_come, in_brackets},
	Burst{"start_marker_cut_after_20", "\x1b[20", key_to_come, in_brackets},
	Burst{"start_marker_cut_after_2", "\x1b[2", key_to_come,
              for_a_sequence},
	Burst{"cut_after_a_leading_zero", "\x1b[020", key_to_come,
              for_a_sequence},
	Burst{"text_inside", "\x1b[200~echo one\r", key, in_brackets},
	Burst{"whole", "\x1b[200~echo one\r\x1b[201~", key, after_a_paste},
	Burst{"empty", "\x1b[200~\x1b[201~", key, after_a_paste},
	Burst{"cut_inside_its_end_marker", "\x1b[200~echo one\r\x1b[20", key,
              in_brackets},
	Burst{"cut_inside_a_character", "\x1b[200~\xe4\xb8", key, in_brackets},
	Burst{"holding_sequences", "\x1b[200~a\x1b[Ab\x1b]11;x\x1b[M !", key,
              in_brackets},
	Burst{"holding_a_string_cut_by_its_end_marker",
              "\x1b[200~\x1b]11;x\x1b[201~", key, after_a_paste},
	Burst{"holding_a_click_cut_by_its_end_marker",
              "\x1b[200~\x1b[M \x1b[201~", key, after_a_paste},
	Burst{"holding_a_start_marker", "\x1b[200~a\x1b[200~b", key,
              in_brackets},
	Burst{"holding_text_like_an_end_marker",
              "\x1b[200~echo [201~ \x1b[2010~ \x1b[201;1~ \x1b[?201~", key,
              in_brackets},
	Burst{"holding_an_end_marker_then_more",
              "\x1b[200~a\x1b[201~b\x1b[201~", key, after_a_paste},
	Burst{"end_marker_alone", "\x1b[201~", key, after_a_paste},
	Burst{"after_escape", "\x1b\x1b[200~ab\x1b[201~", key, after_a_paste},
	Burst{"after_a_click", "\x1b[<0;1;1M\x1b[200~ab", key, in_brackets},
	// Not the markers: other keys that end in ~.
	Burst{"with_a_second_parameter", "\x1b[200;5~", key, after_a_key},
	Burst{"parameters_whose_digits_spell_200", "\x1b[20;0~", key,
              after_a_key},
	Burst{"private", "\x1b[?200~", no_key, after_a_key},
	Burst{"with_another_final_byte", "\x1b[200A", key, after_a_key},
	Burst{"with_a_leading_zero", "\x1b[0200~", key, after_a_key},
	Burst{"past_two_to_the_32_plus_200", "\x1b[4294967496~", key,
              after_a_key},
	Burst{"f9", "\x1b[20~", key, after_a_key}),
    RowName());

} // namespace

// One key is what arrives in one burst: every byte of a key whose bytes
// can come apart on a slow line, such as an arrow's escape sequence, and
// every byte of a paste. What the terminal sends of its own accord is read
// and is no key. As in the DEC parser, ESC begins a new sequence wherever
// it comes, and a sequence it cuts short counts as it would had the burst
// ended there; so does a UTF-8 character cut short by a byte that cannot
// continue it. Malformed input is not worth more care than that: all of
// it is read and dropped, and the state decides only how long to wait and
// whether a key came.

#include "key_parser.h"

namespace {

constexpr unsigned char esc = 0x1b;

bool continuation(unsigned char c)
{
	return c >= 0x80 && c <= 0xbf;
}

} // namespace

void KeyParser::feed(unsigned char c)
{
	count(step(c));
}

Holds KeyParser::holds() const
{
	if (keys_ > 0)
		return Holds::key;
	return unfinished_key() ? Holds::key_to_come : Holds::no_key;
}

Quiet KeyParser::quiet() const
{
	if (keys_ > 1)
		return Quiet::after_a_paste;
	return mid_sequence() ? Quiet::for_a_sequence : Quiet::after_a_key;
}

void KeyParser::count(Ended ended)
{
	if (ended == Ended::key && keys_ < 2)
		keys_++;
}

// What a sequence still under way when its burst ends counts as: a lone
// ESC is the Escape key, the start of a key's sequence is that key, and a
// string's introducer alone is Alt and that key; a report or a string
// with content cut short is still no key.
bool KeyParser::unfinished_key() const
{
	switch (state_) {
	case State::escape:
	case State::csi_entry:
	case State::csi_param:
	case State::linux_fkey:
	case State::ss3:
	case State::string_entry:
	case State::utf8:
		return true;
	default:
		return false;
	}
}

KeyParser::Ended KeyParser::go(State state, Ended ended)
{
	state_ = state;
	return ended;
}

// Byte `c` where no sequence is under way.
KeyParser::Ended KeyParser::begin(unsigned char c)
{
	if (c == esc)
		return go(State::escape);
	if (c >= 0xc0) { // the lead byte of a UTF-8 character
		trailing_ = c >= 0xf0 ? 3 : c >= 0xe0 ? 2 : 1;
		return go(State::utf8);
	}
	return go(State::ground, Ended::key);
}

// Ends the sequence under way as the end of its burst would, then reads
// `c` afresh.
KeyParser::Ended KeyParser::cut_short(unsigned char c)
{
	count(unfinished_key() ? Ended::key : Ended::not_a_key);
	return begin(c);
}

// Byte `c` after ESC.
KeyParser::Ended KeyParser::escaped(unsigned char c)
{
	if (c == '[')
		return go(State::csi_entry);
	if (c == 'O')
		return go(State::ss3);
	if (c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_')
		return go(State::string_entry);
	return begin(c); // Alt and a key
}

// Byte `c` within ESC [.
KeyParser::Ended KeyParser::in_csi(unsigned char c)
{
	if (c == esc)
		return cut_short(c);
	bool final_byte = c >= 0x40 && c <= 0x7e;
	if (state_ == State::csi_entry) {
		if (c == 'M') {
			trailing_ = 3;
			lead_ = false;
			return go(State::x10_mouse);
		}
		if (c == '[')
			return go(State::linux_fkey);
		if (c == 'I' || c == 'O') // focus in and out
			return go(State::ground, Ended::not_a_key);
		if (c == '<' || c == '=' || c == '>' || c == '?')
			return go(State::csi_private);
		state_ = State::csi_param;
	}
	if (!final_byte)
		return Ended::nothing;
	// SGR mouse reports and device attributes are private; ESC [ b ; x ;
	// y M is a mouse report, n a status report, t a window report and y
	// (after $) a mode report; every other final byte, R (a modified F3)
	// included, ends a key.
	bool not_a_key = state_ == State::csi_private || c == 'M' || c == 'n' ||
	                 c == 't' || c == 'y';
	return go(State::ground, not_a_key ? Ended::not_a_key : Ended::key);
}

// Byte `c` within a string, which BEL or ESC backslash ends; ESC and any
// other byte ends it too, and begins a new sequence.
KeyParser::Ended KeyParser::in_string(unsigned char c)
{
	if (state_ == State::string_escape) {
		if (c == '\\')
			return go(State::ground, Ended::not_a_key);
		state_ = State::escape;
		return escaped(c);
	}
	state_ = State::string;
	if (c == '\a')
		return go(State::ground, Ended::not_a_key);
	return c == esc ? go(State::string_escape) : Ended::nothing;
}

// Byte `c` within ESC [ M. Each coordinate is one byte, its value plus
// 32, wrapped past 255 (7F at 95; xterm sends 00 past 222, urxvt 01 to 1F
// past 223), or in xterm's UTF-8 mouse mode that value as a UTF-8
// character, two bytes past 95. A lead byte that the next byte cannot
// continue was a coordinate of its own, as the plain form sends 96 to 223.
// Only ESC is never a coordinate.
KeyParser::Ended KeyParser::in_x10_mouse(unsigned char c)
{
	if (c == esc)
		return cut_short(c);
	if (lead_) {
		lead_ = false;
		if (continuation(c))
			return trailing_ > 0
			           ? Ended::nothing
			           : go(State::ground, Ended::not_a_key);
		if (trailing_ == 0)
			return begin(c);
	}
	trailing_--;
	lead_ = c >= 0xc2 && c <= 0xdf;
	if (trailing_ > 0 || lead_)
		return Ended::nothing;
	return go(State::ground, Ended::not_a_key);
}

// What byte `c` does in each state.
KeyParser::Ended KeyParser::step(unsigned char c)
{
	switch (state_) {
	case State::ground:
		return begin(c);
	case State::escape:
		return escaped(c);
	case State::csi_entry:
	case State::csi_param:
	case State::csi_private:
		return in_csi(c);
	case State::linux_fkey:
	case State::ss3:
		return c == esc ? cut_short(c) : go(State::ground, Ended::key);
	case State::string_entry:
	case State::string:
	case State::string_escape:
		return in_string(c);
	case State::utf8:
		if (!continuation(c))
			return cut_short(c);
		if (--trailing_ > 0)
			return Ended::nothing;
		return go(State::ground, Ended::key);
	case State::x10_mouse:
		return in_x10_mouse(c);
	}
	return Ended::nothing;
}

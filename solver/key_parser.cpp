// One key is what arrives in one burst: every byte of a key whose bytes
// can come apart on a slow line, such as an arrow's escape sequence, and
// every byte of a paste. What the terminal sends of its own accord is read
// and is no key. As in the DEC parser, ESC begins a new sequence wherever
// it comes, and a sequence it cuts short counts as it would had the burst
// ended there; CAN and SUB cancel the sequence under way, and any other
// control inside an escape sequence is a key of its own while the sequence
// goes on. A UTF-8 character cut short by a byte that cannot continue it
// counts as a key. A bracketed paste is one paste from its start marker to
// its end marker, whatever it holds. Malformed input is not worth more
// care than that: all of it is read and dropped, and the state decides
// only how long to wait and whether a key came.

#include "key_parser.h"

namespace {

constexpr unsigned char esc = 0x1b;
constexpr unsigned char can = 0x18;
constexpr unsigned char sub = 0x1a;
constexpr unsigned char del = 0x7f;
// The parameters of the markers that a terminal in bracketed paste mode
// sends around a paste, ESC [ 200 ~ and ESC [ 201 ~: three digits each.
constexpr int paste_start = 200;
constexpr int paste_end = 201;
constexpr int marker_digits = 3;

bool continuation(unsigned char c)
{
	return c >= 0x80 && c <= 0xbf;
}

bool digit(unsigned char c)
{
	return c >= '0' && c <= '9';
}

// The controls, ESC, CAN and SUB among them, and DEL, which a Backspace
// key sends.
bool control(unsigned char c)
{
	return c < 0x20 || c == del;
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
	if (unfinished_key())
		return Holds::key_to_come;
	return escape_first_ ? Holds::key : Holds::no_key;
}

Quiet KeyParser::quiet() const
{
	if (in_brackets_ || in_start_marker())
		return Quiet::in_brackets;
	if (keys_ > 1)
		return Quiet::after_a_paste;
	return mid_sequence() ? Quiet::for_a_sequence : Quiet::after_a_key;
}

// Counts what ended: a key, one with the ESC before it, which was its Alt;
// no key, but the ESC before it, which was the Escape key; a paste's
// marker, which makes the burst a paste.
void KeyParser::count(Ended ended)
{
	if (ended == Ended::nothing)
		return;
	if (ended == Ended::paste_marker)
		keys_ = 2;
	else if (ended == Ended::key || escape_first_)
		add_key();
	escape_first_ = false;
}

void KeyParser::add_key()
{
	if (keys_ < 2)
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

// Whether a CSI under way is a bracketed paste's start marker cut after
// ESC [ 2 0 or ESC [ 2 0 0: no key's sequence begins so, and F9's
// ESC [ 2 0 ~ is a key only once its ~ has come.
bool KeyParser::in_start_marker() const
{
	return state_ == State::csi_param &&
	       ((digits_ == marker_digits - 1 && number_ == paste_start / 10) ||
	        (digits_ == marker_digits && number_ == paste_start));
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
	// Only C2 to F4 lead a UTF-8 character; any other byte, a Latin-1
	// letter among them, is a key by itself.
	if (c >= 0xc2 && c <= 0xf4) {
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

// CAN or SUB, as the DEC parser takes them anywhere: the sequence under
// way is dropped, as no key, and the byte is a key of its own.
KeyParser::Ended KeyParser::cancel()
{
	count(Ended::not_a_key);
	return go(State::ground, Ended::key);
}

// Control `c` within a CSI or SS3 sequence: ESC begins a new sequence, CAN
// and SUB cancel it, and any other, a typed Enter or Backspace, is a key
// while the sequence goes on.
KeyParser::Ended KeyParser::in_sequence(unsigned char c)
{
	if (c == esc)
		return cut_short(c);
	if (c == can || c == sub)
		return cancel();
	add_key();
	return Ended::nothing;
}

// Byte `c` after ESC.
KeyParser::Ended KeyParser::escaped(unsigned char c)
{
	if (c == '[') {
		digits_ = 0;
		number_ = 0;
		return go(State::csi_entry);
	}
	if (c == 'O')
		return go(State::ss3);
	if (c == 'P' || c == ']' || c == 'X' || c == '^' || c == '_')
		return go(State::string_entry);
	if (c == esc) {
		// The first ESC is Alt for what the second begins, or, if that
		// is no key, the Escape key; one before it was Escape.
		if (escape_first_)
			count(Ended::key);
		escape_first_ = true;
		return go(State::escape);
	}
	return begin(c); // Alt and a key
}

// Byte `c` within ESC [, but a control.
KeyParser::Ended KeyParser::in_csi(unsigned char c)
{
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
	if (c >= 0x40 && c <= 0x7e)
		return csi_final(c);
	// urxvt's Shift with Insert, Delete, Home, End and the page keys sends
	// a number and $, which would otherwise be an intermediate byte, as in
	// a mode report's ESC [ Ps ; Pm $ y.
	if (c == '$' && state_ == State::csi_param && digits_ > 0)
		return go(State::ground, Ended::key);
	if (digit(c) && digits_ >= 0) {
		if (digits_ < marker_digits)
			number_ = number_ * 10 + (c - '0');
		if (digits_ <= marker_digits)
			digits_++;
	} else {
		digits_ = -1;
	}
	return Ended::nothing;
}

// The final byte `c` of ESC [. SGR mouse reports and device attributes are
// private; ESC [ b ; x ; y M is a mouse report, n a status report, t a
// window report, x the reply to a request for the terminal's parameters
// and y a mode report; ESC [ 200 ~ and ESC [ 201 ~ are a bracketed
// paste's markers; every other final byte, R (a modified F3) included,
// ends a key.
KeyParser::Ended KeyParser::csi_final(unsigned char c)
{
	if (state_ == State::csi_param && c == '~' &&
	    digits_ == marker_digits &&
	    (number_ == paste_start || number_ == paste_end)) {
		in_brackets_ = number_ == paste_start;
		return go(State::ground, Ended::paste_marker);
	}
	bool not_a_key = state_ == State::csi_private || c == 'M' || c == 'n' ||
	                 c == 't' || c == 'x' || c == 'y';
	return go(State::ground, not_a_key ? Ended::not_a_key : Ended::key);
}

// Byte `c` within a string, which BEL or ESC backslash ends; ESC and any
// other byte ends it too, and begins a new sequence.
KeyParser::Ended KeyParser::in_string(unsigned char c)
{
	if (state_ == State::string_escape) {
		if (c == '\\')
			return go(State::ground, Ended::not_a_key);
		count(Ended::not_a_key);
		state_ = State::escape;
		// A second ESC begins the sequence afresh, as the first did.
		return c == esc ? Ended::nothing : escaped(c);
	}
	state_ = State::string;
	if (c == '\a')
		return go(State::ground, Ended::not_a_key);
	return c == esc ? go(State::string_escape) : Ended::nothing;
}

// Byte `c` within ESC [ M. Each coordinate is one byte, its value plus
// 32, wrapped past 255 (7F at 95; xterm sends 00 past 222, urxvt 01 to 1F
// past 223), or in xterm's UTF-8 mouse mode that value as a UTF-8
// character, two bytes past 95, led by C2 to DF. A lead byte that the next
// byte cannot continue was a coordinate of its own, as the plain form
// sends 162 to 191. Only ESC is never a coordinate.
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
			return cut_short(c);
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
		return c == can || c == sub ? cancel() : escaped(c);
	case State::csi_entry:
	case State::csi_param:
	case State::csi_private:
		return control(c) ? in_sequence(c) : in_csi(c);
	case State::linux_fkey:
		return control(c) ? in_sequence(c)
		                  : go(State::ground, Ended::key);
	case State::ss3:
		if (control(c))
			return in_sequence(c);
		// Parameters, as a modified F1 sends in ESC O 2 P.
		if (c >= 0x30 && c <= 0x3f)
			return Ended::nothing;
		return go(State::ground, Ended::key);
	case State::string_entry:
	case State::string:
	case State::string_escape:
		return c == can || c == sub ? cancel() : in_string(c);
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

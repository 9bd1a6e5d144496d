#ifndef KEY_PARSER_H
#define KEY_PARSER_H

// Tells, a byte at a time, what one burst of terminal input holds: keys,
// or only what the terminal sends of its own accord (mouse and focus
// reports, replies to queries), which is no key. It knows nothing of the
// terminal or the clock: how long a quiet lasts is its caller's business.

// What the bytes so far hold: no key; a key; or, with no whole key yet, a
// key's sequence under way, which is that key if the burst ends there (a
// lone ESC is the Escape key).
enum class Holds { no_key, key, key_to_come };

// Which quiet ends the burst now: the short one after a single key, the
// longer one that awaits the rest of a sequence cut short, the longer
// still once more than one key has come, for a paste arriving in chunks,
// and the longest between a bracketed paste's start and end markers, and
// within a start marker once it is past ESC [ 2 0.
enum class Quiet { after_a_key, for_a_sequence, after_a_paste, in_brackets };

class KeyParser {
public:
	void feed(unsigned char c);
	Holds holds() const;
	Quiet quiet() const;
	// Whether the last byte left a sequence under way: a key's, a
	// report's or a string's.
	bool mid_sequence() const { return state_ != State::ground; }

private:
	// The states of the DEC/ECMA-48 parser's published state diagram,
	// where it has them, with the strings' states as one.
	enum class State {
		ground,
		escape,       // ESC: alone, the Escape key; or Alt and a key
		csi_entry,    // ESC [
		csi_param,    // ESC [ and parameters, up to a byte from @ to ~
		csi_private,  // csi_param after < = > or ?: only terminals
		              // send these
		linux_fkey,   // ESC [ [ and one byte: the Linux console's F1-F5
		ss3,          // ESC O, parameters, and one byte
		string_entry, // ESC P, ], X, ^ or _: alone, Alt and that key
		string,       // a string's content, up to BEL or ESC backslash
		string_escape,
		utf8,      // a character's bytes still to come
		x10_mouse, // ESC [ M and three coordinates of a mouse report
	};
	// What a byte ended: nothing yet, a key, something that is not one,
	// or a bracketed paste's start or end marker.
	enum class Ended { nothing, key, not_a_key, paste_marker };

	Ended step(unsigned char c);
	Ended go(State state, Ended ended = Ended::nothing);
	Ended begin(unsigned char c);
	Ended cut_short(unsigned char c);
	Ended cancel();
	Ended in_sequence(unsigned char c);
	Ended escaped(unsigned char c);
	Ended in_csi(unsigned char c);
	Ended csi_final(unsigned char c);
	Ended in_string(unsigned char c);
	Ended in_x10_mouse(unsigned char c);
	void count(Ended ended);
	void add_key();
	bool unfinished_key() const;
	bool in_start_marker() const;

	State state_ = State::ground;
	// Bytes still to come in utf8, coordinates in x10_mouse; and in
	// x10_mouse, whether a coordinate's first byte may have more.
	int trailing_ = 0;
	bool lead_ = false;
	// In a CSI, how many digits its parameters are while they are digits
	// alone, or -1; and the number the first three of them make, enough
	// to tell a bracketed paste's markers, which no input can overflow.
	int digits_ = -1;
	int number_ = 0;
	// An ESC typed before the sequence under way: Alt, when that sequence
	// is a key, and the one key with it; else the Escape key.
	bool escape_first_ = false;
	// Between a bracketed paste's start and end markers.
	bool in_brackets_ = false;
	// Keys ended so far: 0, 1, or 2 for more than one, so that endless
	// input cannot overflow it.
	int keys_ = 0;
};

#endif

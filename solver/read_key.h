#ifndef READ_KEY_H
#define READ_KEY_H

// Waits for one key at the terminal on standard input, in the hold's raw
// mode, and reads it whole together with whatever came in the same burst,
// so that nothing of a key or of a paste is left for the shell; bursts of
// mouse reports and terminal replies alone are read and waited past. A
// signal that the hold catches (caught_signals.h) ends the wait once the
// burst under way or just behind it has been read, 3 s at most after the
// first was noted, but for a bracketed paste, which is read to its end
// marker and the paste's quiet after it.
void read_key();

#endif

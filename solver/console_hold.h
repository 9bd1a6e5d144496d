#ifndef CONSOLE_HOLD_H
#define CONSOLE_HOLD_H

// Holds the console until the user presses a key, then returns. It holds
// only for a person who can answer (standard input and output both the
// controlling terminal; on Windows, both a console, one of its own with a
// window that was not started hidden, or one it shares with the program
// that started it, whose window may be hidden), and never fails: when no
// one can press a key it returns at once.
void hold_console();

#endif

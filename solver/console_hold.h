#ifndef CONSOLE_HOLD_H
#define CONSOLE_HOLD_H

// Holds the console until the user presses a key, then returns. It holds
// only when both standard input and standard output are the terminal, and
// never fails: when no one can press a key it returns at once.
void hold_console();

#endif

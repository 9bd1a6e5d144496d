#ifndef CAUGHT_SIGNALS_H
#define CAUGHT_SIGNALS_H

#include <csignal>

// The signals the hold catches while it borrows the terminal, as
// readpassphrase(3) does: each is only noted, and once the terminal has
// been given back it is delivered again, with the caller's action.

// Notes the caught signals from now on, keeping what the caller had set
// for each; one the caller ignores stays ignored.
void note_signals();

// The caught signals, which a wait lets through only while it waits.
const sigset_t &caught_signals();

// How many caught signals have been noted since note_signals(): 0 for
// none; past the largest count it goes on from 1.
std::sig_atomic_t times_noted();

// Puts back the caller's actions; then each noted signal does what it
// would have done had the terminal not been borrowed: end the run, or
// stop it until it is continued. True when the run is still here after
// one, so that the hold begins again.
bool deliver_noted();

#endif

// The signal mask held and given back with pthread_sigmask.
#include "machine/system/signal_mask.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace tov::machine {

// Both copies below move a whole sigset_t, so it must fit the 128 bytes of saved_.
static_assert(sizeof(sigset_t) <= sizeof(unsigned long[128 / sizeof(unsigned long)]));

all_signals_held::all_signals_held() {
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &before);
  std::memcpy(saved_, &before, sizeof before);
}

all_signals_held::~all_signals_held() {
  sigset_t before;
  std::memcpy(&before, saved_, sizeof before);
  // Restores the earlier mask instead of unblocking everything, so signals an outer holder blocked
  // stay blocked; this must run on the constructing thread.
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace tov::machine

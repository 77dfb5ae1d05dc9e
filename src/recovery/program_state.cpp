/*
 * Builds text from the detected code pages first, and trace, declared after it, is built from it.
 */
#include "recovery/program_state.h"

namespace kelvaro {

ProgramState::ProgramState() : text(DetectCodePages()), trace(text) {}

}  // namespace kelvaro

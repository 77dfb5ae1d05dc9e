// Placeholder so the core library has a source until the subsystems land.
namespace kelvaro { int kelvaro_core_anchor = 0; }

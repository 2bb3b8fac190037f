// Placeholder until the application library has its first sources.
namespace tallyra::app { [[maybe_unused]] static int placeholder = 0; }

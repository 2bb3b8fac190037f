// Placeholder until this layer's first sources land.
namespace tallyra { [[maybe_unused]] static int placeholder_component = 0; }

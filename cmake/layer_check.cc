// The shared object of a layer check holds its library's objects only; this
// file gives it a source of its own.
namespace tov {

// Marks the layer check's shared object.
int layer_check_marker = 0;

}  // namespace tov

// The Edit-menu transforms of the floating selection: invert, the two flips,
// the three rotations, scale (with its "Set scale factor" dialog), fatten,
// trace edges and smudge. The commands apply the block operations to the
// selection's image and show the result with the selection redraw; they
// are offered only for selections without a mask and check their own
// preconditions.
#pragma once

#include <string>
#include <string_view>

namespace tools {

// --- The "Set scale factor" dialog ---

// The leading number of a factor field (0 for none).
double parse_factor(std::string_view text);
// "%3.1f".
std::string print_factor(double v);
// 0.1 to 10.0, both ends included.
bool factor_in_range(double v);
// Both factors are the dialog's start values (1.0). Answers 1 for "Ok" with
// two valid factors, which are then stored; 0 otherwise.
int scale_factor_dialog(double& horizontal, double& vertical);

// --- Edit-menu commands ---
void invert_command(int item);
void flip_vertical_command(int item);
void flip_horizontal_command(int item);
// Items 8, 9 and 10: Rotate 90, 180 and 270 degrees.
void rotate_command(int item);
void scale_command(int item);
void trace_edges_command(int item);
void fatten_command(int item);
void smudge_command(int item);

}  // namespace tools

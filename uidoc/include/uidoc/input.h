#pragma once
// Key identifiers and modifier bits of the input entry points.

#include <cstdint>

namespace uidoc {

enum class Key : std::uint8_t {
  Unknown = 0,
  Space = 1,
  N0 = 2, N1, N2, N3, N4, N5, N6, N7, N8, N9,
  A = 12, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
  Oem1 = 38, OemPlus, OemComma, OemMinus, OemPeriod, Oem2, Oem3,
  Oem4 = 45, Oem5, Oem6, Oem7,
  Numpad0 = 51, Numpad1, Numpad2, Numpad3, Numpad4, Numpad5, Numpad6, Numpad7, Numpad8, Numpad9,
  NumpadEnter = 61, Multiply = 62, Add = 63, Subtract = 65, Decimal = 66, Divide = 67, OemNecEqual = 68,
  Back = 69, Tab = 70, Clear = 71, Return = 72, Pause = 73, Capital = 74, Escape = 81,
  Prior = 86, Next = 87, End = 88, Home = 89,
  Left = 90, Up = 91, Right = 92, Down = 93,
  Insert = 98, Delete = 99, Help = 100,
  F1 = 107, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12, F13, F14, F15, F16, F17, F18, F19, F20, F21, F22,
  F23, F24,
  NumLock = 131, Scroll = 132,
  LShift = 138, RShift = 139, LControl = 140, RControl = 141, LMenu = 142, RMenu = 143,
  LMeta = 175, RMeta = 176,
};

enum KeyModifier : int {
  ModifierCtrl = 1,
  ModifierShift = 2,
  ModifierAlt = 4,
  ModifierMeta = 8,
  ModifierCapsLock = 16,
  ModifierNumLock = 32,
  ModifierScrollLock = 64,
};

// Mouse buttons as the entry points take them.
enum MouseButtonIndex : int { MouseLeft = 0, MouseRight = 1, MouseMiddle = 2 };

}  // namespace uidoc

#pragma once
// The value types of the UI's typed style setters: colours, length units and
// the keyword enums. Every enum is 32-bit because values cross the mod
// interface as plain words; values outside an enum are handled by each
// setter's rule (see hostui/style.h).
#include <cstdint>

namespace hostui {

// Red, green, blue, alpha in this order in memory.
struct Color {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Color&, const Color&) = default;
};

enum class Unit : std::int32_t { Px = 0, Dp = 1, Percent = 2 };

enum class NavDirection : std::int32_t { Up = 0, Right = 1, Down = 2, Left = 3 };

enum class Display : std::int32_t {
    None, Block, Inline, InlineBlock, FlowRoot, Flex, InlineFlex, Table, InlineTable, TableRow, TableRowGroup,
    TableColumn, TableColumnGroup, TableCell
};
enum class Position : std::int32_t { Absolute, Relative };
enum class FlexDirection : std::int32_t { Row, Column, RowReverse, ColumnReverse };
enum class FlexWrap : std::int32_t { NoWrap, Wrap, WrapReverse };
enum class AlignItems : std::int32_t { FlexStart, FlexEnd, Center, Baseline, Stretch };
enum class JustifyContent : std::int32_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class Overflow : std::int32_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : std::int32_t { Visible, Hidden };
enum class PointerEvents : std::int32_t { None, Auto };
enum class TabIndex : std::int32_t { None, Auto };
enum class TextAlign : std::int32_t { Left, Right, Center, Justify };
enum class TextTransform : std::int32_t { None, Capitalize, Uppercase, Lowercase };
enum class WhiteSpace : std::int32_t { Normal, Pre, Nowrap, PreWrap, PreLine };
// BreakWord: a word too wide for a line of its own breaks between its characters.
enum class OverflowWrap : std::int32_t { Normal, BreakWord };
enum class FontStyle : std::int32_t { Normal, Italic };
enum class Drag : std::int32_t { None, Drag, DragDrop, Block, Clone };
enum class Cursor : std::int32_t { None, Pointer };

} // namespace hostui

#pragma once
// The panel's look in one place: the palette pairs (light, dark), the theme roles, the
// standard shadows, every style bundle as named values, the fonts built from them and the
// two vector icons. View code uses these names, never literal sizes or colours.
//
// All of it is immutable after start; a colour pair is picked by the current appearance.

#include <QColor>
#include <QFont>
#include <QMarginsF>
#include <QPalette>
#include <QRectF>
#include <array>

class QPainter;

namespace look {

// --- Colours --------------------------------------------------------------------------

struct ColorPair {
  QColor light;
  QColor dark;
  const QColor& pick(bool isDark) const { return isDark ? dark : light; }
};

// Palette.
inline const ColorPair panelBackground{QColor(0xf2, 0xf0, 0xec), QColor(0x1f, 0x1f, 0x22)};
inline const ColorPair cardSurface{QColor(0xff, 0xff, 0xff), QColor(0x2b, 0x2b, 0x2f)};
inline const ColorPair imageBackdrop{QColor(0xf3, 0xf3, 0xf5), QColor(0x23, 0x23, 0x26)};
inline const QColor defaultAccent(0x5b, 0x64, 0x72);
inline const QColor headerText(0xff, 0xff, 0xff);
// Header text on light accents, where white would not read.
inline const QColor headerDarkText(0x00, 0x00, 0x00);
inline const QColor faintBlack(0, 0, 0, 26);    // swatch border, standard shadows
inline const QColor buttonShade(0, 0, 0, 140);  // delete button

// Theme roles.
inline const ColorPair text{QColor(0x18, 0x18, 0x1b), QColor(0xf4, 0xf4, 0xf5)};
inline const ColorPair mutedText{QColor(0x71, 0x71, 0x7a), QColor(0xa1, 0xa1, 0xaa)};
inline const ColorPair hoverSurface{QColor(0xe9, 0xe9, 0xec), QColor(0x32, 0x32, 0x36)};
inline const ColorPair accent{QColor(0x25, 0x63, 0xeb), QColor(0x3b, 0x82, 0xf6)};
inline const ColorPair danger{QColor(0xdc, 0x26, 0x26), QColor(0xef, 0x44, 0x44)};

// A search word in a card's visible text: a marker behind the word, and the word's own
// colour over it (at least 6:1 against the marker in both appearances).
inline const ColorPair matchHighlight{QColor(0xfd, 0xe0, 0x47), QColor(0x85, 0x4d, 0x0e)};
inline const ColorPair matchHighlightText{QColor(0x18, 0x18, 0x1b), QColor(0xfe, 0xf9, 0xc3)};

// The contrast ratio of two opaque colours (WCAG 2): 1 to 21.
qreal contrastRatio(const QColor& a, const QColor& b);
// The colours of a card header's texts over its accent: white, or black where that reads
// better (light accents), so every header text reaches 4.5:1. The age is that colour at
// the age's opacity (blended over the accent), or fully opaque where the blend would fall
// short of 4.5:1.
struct HeaderInk {
  QColor kind;
  QColor age;
};
HeaderInk headerInk(const QColor& accent);

// Every colour of the look for one appearance.
struct Colors {
  QColor panelBackground, cardSurface, imageBackdrop, text, mutedText, hoverSurface, accent, danger;
  // The search field's outline and placeholder, derived from the roles above.
  QColor fieldBorder;
};
const Colors& colors(bool isDark);

// The toolkit's own surfaces (menus, tooltips, dialogs) in the dark appearance, from the
// colours above: windows on the panel background, menus and fields on the card surface.
QPalette darkToolkitPalette();

// --- Shadows --------------------------------------------------------------------------

struct Shadow {
  qreal dy = 0;
  qreal blur = 0;
  qreal spread = 0;
  QColor color;
};
// The standard pair under cards: 1 down, blur 2; 6 down, blur 18; black at alpha 26.
inline const std::array<Shadow, 2> standardShadows{Shadow{1, 2, 0, faintBlack}, Shadow{6, 18, 0, faintBlack}};
// The ring around the selected card (accent colour).
inline constexpr qreal selectedRing = 3;

// --- Bundles --------------------------------------------------------------------------
// Boxes: lengths in device-independent pixels; -1 means auto (from the content or the
// parent).

struct Box {
  qreal width = -1;
  qreal height = -1;
  QMarginsF padding;  // left, top, right, bottom
  qreal gap = 0;
  qreal radius = 0;
};

enum class Tone { Normal, Muted, Header, Accent, Danger };

struct Text {
  qreal size = 0;        // 0: the base size
  int weight = 400;      // 100 to 900
  qreal lineHeight = 0;  // multiple of the size; 0: the font's own line spacing
  int maxLines = 1;
  Tone tone = Tone::Normal;
  qreal opacity = 1;
  bool monospace = false;
};

// The size of text whose bundle names none (the platform's default face).
inline constexpr qreal baseFontSize = 13;

// Panel window.
inline constexpr qreal panelRadius = 18;

// Top bar.
inline constexpr Box topBarStyle{-1, 56, QMarginsF(20, 0, 14, 0), 16, 0};
inline constexpr Box topBarSidebarStyle{-1, 56, QMarginsF(16, 0, 10, 0), 10, 0};
inline constexpr Box searchFieldStyle{340, 32, QMarginsF(30, 0, 6, 0), 0, 8};  // left padding: the magnifier
inline constexpr qreal searchIconSize = 14;
inline constexpr qreal searchIconNudge = 1;  // the magnifier sits this much right of centre in its padding
inline constexpr qreal searchClearIconSize = 16;  // the clear button's cross
inline constexpr qreal searchBorder = 1;          // the field's border; in the accent while focused:
inline constexpr qreal searchFocusBorder = 2;
inline constexpr qreal searchFieldSidebarWidth = 0;  // grows into what the other items leave
inline const Text countStyle{0, 400, 0, 1, Tone::Muted};
inline constexpr Box hintsStyle{-1, -1, QMarginsF(), 14, 0};
inline constexpr qreal hintGap = 5;
inline const Text hintLabelStyle{12, 400, 0, 1, Tone::Muted};
inline const Text keyCapStyle{11, 500, 0, 1, Tone::Normal};
inline constexpr Box keyCapBox{-1, -1, QMarginsF(5, 2, 5, 2), 0, 5};
inline constexpr Box settingsButtonStyle{32, 32, QMarginsF(), 0, 8};
inline constexpr qreal settingsIconSize = 18;

// Card list.
inline constexpr Box stripStyle{-1, -1, QMarginsF(20, 4, 20, 20), 16, 0};
inline constexpr Box stripSidebarStyle{-1, -1, QMarginsF(16, 4, 16, 16), 12, 0};

// The card list's scroll indicator, over its edge.
inline constexpr qreal scrollIndicatorWidth = 6;
inline constexpr qreal scrollIndicatorInset = 4;
inline constexpr qreal scrollIndicatorMinLength = 32;
inline constexpr qreal scrollIndicatorAlpha = 0.35;       // of the muted text colour
inline constexpr qreal scrollIndicatorActiveAlpha = 0.6;  // hovered or dragged

// Empty state.
inline constexpr qreal emptyGap = 4;
inline const Text emptyTitleStyle{15, 600, 0, 1, Tone::Normal};
inline const Text emptyHintStyle{0, 400, 0, 3, Tone::Muted};

// Card.
inline constexpr Box cardStyle{236, -1, QMarginsF(), 0, 14};
inline constexpr Box headerStyle{-1, 58, QMarginsF(12, 10, 12, 10), 0, 0};
inline const Text headerKindStyle{15, 600, 0, 1, Tone::Header};
inline const Text headerAgeStyle{12, 400, 0, 1, Tone::Header, 0.85};
// Placed absolutely from the top right corner of the parent.
struct Anchored {
  qreal top = 0;
  qreal right = 0;
  qreal width = 0;
  qreal height = 0;
  QRectF in(const QRectF& parent) const {
    return QRectF(parent.right() - right - width, parent.top() + top, width, height);
  }
};
// The source icon overhangs the header's top right corner and is cut off by it.
inline constexpr Anchored headerIconStyle{-6, -8, 74, 74};
inline constexpr Box bodyStyle{-1, 0, QMarginsF(14, 12, 14, 0), 6, 0};
inline constexpr Box bodySidebarStyle{-1, -1, QMarginsF(14, 12, 14, 2), 6, 0};
inline const Text plainTextStyle{13, 400, 1.35, 9, Tone::Normal};
inline constexpr int plainTextSidebarLines = 5;
inline const Text linkHostStyle{18, 600, 0, 2, Tone::Normal};
inline const Text linkTextStyle{12, 400, 0, 5, Tone::Muted};
inline const Text colorCodeStyle{14, 500, 0, 1, Tone::Normal, 1, true};
inline constexpr Box swatchStyle{-1, 96, QMarginsF(), 0, 10};
inline constexpr qreal swatchSidebarHeight = 48;
inline constexpr qreal swatchBorder = 1;
inline constexpr qreal imageBodySidebarHeight = 150;
inline const Text fileNameStyle{0, 600, 0, 1, Tone::Normal};
inline const Text fileDirStyle{11, 400, 0, 1, Tone::Muted};
inline constexpr Box footerStyle{-1, 34, QMarginsF(12, 0, 12, 0), 0, 0};
inline const Text footerTextStyle{12, 400, 0, 1, Tone::Muted};
// The delete button floats 8 below the header at the right.
inline constexpr Anchored deleteButtonStyle{66, 8, 24, 24};
// Pinned items: their section's label before the first of them (above it in the sidebar,
// turned upright beside it in the strip), and the pin after the kind in the header.
inline const Text pinnedLabelStyle{12, 600, 0, 1, Tone::Muted};
inline constexpr qreal pinnedLabelExtent = 22;  // its height in the sidebar, its width in the strip
inline constexpr qreal pinIconSize = 14;
inline constexpr qreal pinIconGap = 6;
inline constexpr qreal deleteIconSize = 12;

// The note after a deletion: a pill in the inverse of the panel's colours, which stands
// out without a shadow (one would reach over the cards and catch their clicks), with a
// hairline edge. In the strip it sits in the top bar beside the hints; in the sidebar
// over the bottom of the card list.
inline constexpr Box undoNoteStyle{-1, 36, QMarginsF(16, 0, 10, 0), 10, 18};
inline constexpr qreal undoNoteBottom = 16;  // from the bottom of the list
inline constexpr qreal undoNoteEdge = 1;
inline const ColorPair undoNoteEdgeColor{QColor(0, 0, 0, 40), QColor(0, 0, 0, 90)};
inline const Text undoNoteTextStyle{13, 400, 0, 1, Tone::Normal};
inline const Text undoNoteActionStyle{13, 600, 0, 1, Tone::Accent};
inline const ColorPair undoNoteSurface{QColor(0x27, 0x27, 0x2a), QColor(0xf4, 0xf4, 0xf5)};
inline const ColorPair undoNoteText{QColor(0xf4, 0xf4, 0xf5), QColor(0x18, 0x18, 0x1b)};
// The accent, lightened or deepened to read on that surface.
inline const ColorPair undoNoteAction{QColor(0x93, 0xc5, 0xfd), QColor(0x1d, 0x4e, 0xd8)};
inline const ColorPair undoNoteCapPlate{QColor(0xff, 0xff, 0xff, 38), QColor(0, 0, 0, 20)};
inline const ColorPair undoNoteCapText{QColor(0xf4, 0xf4, 0xf5, 204), QColor(0x18, 0x18, 0x1b, 204)};
inline constexpr qreal undoNoteSeparatorOpacity = 0.5;  // the " · " between the texts

// --- Settings page --------------------------------------------------------------------
// Each sidebar bundle replaces its base bundle while the sidebar layout is shown.

// The page: the cards area above the footer, gap 14.
inline constexpr Box prefsPageStyle{-1, 0, QMarginsF(20, 4, 20, 16), 14, 0};
inline constexpr Box prefsPageSidebarStyle{-1, 0, QMarginsF(16, 4, 16, 16), 14, 0};
// The cards area: a row of cards sharing its width, each as tall as its content, the
// whole scrolling vertically; in the sidebar a column of full-width cards.
inline constexpr Box prefsCardsStyle{-1, 0, QMarginsF(), 14, 0};
inline constexpr Box prefsCardsSidebarStyle{-1, -1, QMarginsF(), 14, 0};
// A card: a column on cardSurface with the standard shadows, width 0 and grow 1 in the
// row; the full width, never shrunk, in the sidebar.
inline constexpr Box prefsCardStyle{0, -1, QMarginsF(16, 14, 16, 14), 8, 12};
inline constexpr Box prefsCardSidebarStyle{-1, -1, QMarginsF(16, 14, 16, 14), 8, 12};
// In the row a card is never narrower than its controls need; a row that cannot hold
// every card at that width also scrolls sideways.
inline constexpr qreal prefsCardMinWidth = 132;
inline const Text prefsTitleStyle{0, 600, 0, 1, Tone::Normal};
inline const Text prefsNoteStyle{12, 400, 0, 0, Tone::Muted};  // notes and the version text, wrapped
// A card's header row, the notification links, each excluded application: a row, its
// children centred across it.
inline constexpr Box prefsRowStyle{-1, -1, QMarginsF(), 10, 0};
inline constexpr Box prefsFooterStyle{-1, -1, QMarginsF(), 10, 0};
inline constexpr Tone prefsClearStyle = Tone::Danger;
// Links keep their own width at the start of their parent's cross axis; pointing hand.
inline const Text prefsLinkStyle{0, 500, 0, 1, Tone::Accent};
// The passphrase dialog at start: one card of the page on its own, as wide as a folder
// path needs to wrap in a few lines; the refusal above the request, in the danger tone;
// its buttons at the end of a row spaced like the footer's.
inline constexpr Box prefsAskStyle{360, -1, QMarginsF(20, 18, 20, 16), 12, 0};
inline const Text prefsAskTextStyle{0, 400, 0, 0, Tone::Normal};
inline const Text prefsAskWrongStyle{0, 500, 0, 0, Tone::Danger};

// --- Fonts and drawing ----------------------------------------------------------------

// The font of a text bundle: the platform's default face (or a monospace one), at the
// bundle's pixel size and weight.
QFont font(const Text& style);
// The line height of a text bundle in that font.
qreal lineHeight(const Text& style);
// The colour of a tone in an appearance.
QColor toneColor(Tone tone, bool isDark);

// The two vector icons, stroked in colour inside rect (the view box scaled to fit).
void drawSettingsIcon(QPainter& painter, const QRectF& rect, const QColor& color);
void drawDeleteIcon(QPainter& painter, const QRectF& rect, const QColor& color);
// The pin of a pinned card.
void drawPinIcon(QPainter& painter, const QRectF& rect, const QColor& color);
// The magnifier of the search field.
void drawSearchIcon(QPainter& painter, const QRectF& rect, const QColor& color);

}  // namespace look

// Draws the reader window's pictures into the folder given on the command line:
// the toolbar background (600 x 47), the three button strips (400 x 40, magenta
// where the background shows through), the About picture (500 x 350), the slider
// cursor and the window icons. Run by res/shell/draw.sh; the results are committed.
#include <QApplication>
#include <QFont>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <cmath>
#include <cstdio>
#include <functional>

namespace {

// A strip holds kIcons pictures of kIcon x kIcon side by side, so it is 400 x 40.
constexpr int kBackW = 600, kBackH = 47, kIcon = 40, kIcons = 10;
// Strip writes the key colour only where a picture is see-through, and moves any drawn pixel of
// exactly this colour off it.
const QRgb kKey = qRgb(255, 0, 255);

struct Palette {
  QColor ink, accent, paper, line;
};
// One palette per strip: kDisabled is washed toward grey, and kHot has darker ink and a brighter
// accent than kNormal.
const Palette kNormal{QColor(58, 44, 36), QColor(181, 48, 31), QColor(255, 251, 240),
                      QColor(120, 100, 84)};
const Palette kDisabled{QColor(168, 160, 150), QColor(190, 170, 160), QColor(240, 236, 228),
                        QColor(190, 184, 176)};
const Palette kHot{QColor(40, 28, 20), QColor(214, 58, 30), QColor(255, 255, 250),
                   QColor(100, 80, 64)};

// The background is a vertical gradient running from (251, 246, 234) on the top row to (227, 212,
// 172) on row 46, before fibres and rules are added.
QImage Background() {
  QImage img(kBackW, kBackH, QImage::Format_RGB888);
  for (int y = 0; y < kBackH; ++y) {
    // Dividing by kBackH - 1 makes t reach exactly 1 on the last row.
    double t = double(y) / (kBackH - 1);
    // Warm paper, lighter at the top.
    double r = 251 - 24 * t, g = 246 - 34 * t, b = 234 - 62 * t;
    for (int x = 0; x < kBackW; ++x) {
      // Faint fibres that repeat every 600 pixels, so the tiles join.
      double fibre = 1.6 * std::sin(2 * M_PI * x * 3 / kBackW + y * 0.9) +
                     1.1 * std::sin(2 * M_PI * x * 7 / kBackW + y * 2.3);
      // Adds the fibre offset, rounds and clamps to 0..255; the two sines together stay within
      // about ±2.7 levels.
      auto c = [&](double v) { return qBound(0, int(std::lround(v + fibre)), 255); };
      img.setPixel(x, y, qRgb(c(r), c(g), c(b)));
    }
  }
  // These run after the gradient, so row 0 becomes a flat highlight and rows 45 and 46 two flat
  // darker rules.
  for (int x = 0; x < kBackW; ++x) {
    img.setPixel(x, 0, qRgb(255, 253, 247));
    img.setPixel(x, kBackH - 2, qRgb(196, 172, 128));
    img.setPixel(x, kBackH - 1, qRgb(150, 122, 84));
  }
  return img;
}

// Every stroke of the button drawings uses round caps and joins.
QPen Pen(const QColor& c, double w) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

void Page(QPainter& p, const Palette& c, QRectF r) {
  p.setPen(Pen(c.line, 1.4));
  p.setBrush(c.paper);
  p.drawRoundedRect(r, 2, 2);
}

// Draws n vertical strokes from right to left, the first 4 px in from the right edge and the last
// 4 px in from the left. Every odd stroke is 4 px shorter. max keeps n = 1 from dividing by zero;
// with width 22 and n = 4 the strokes are 14/3 px apart.
void TextLines(QPainter& p, const Palette& c, QRectF r, int n) {
  p.setPen(Pen(c.ink, 1.6));
  for (int i = 0; i < n; ++i) {
    double x = r.right() - 4 - i * (r.width() - 8) / std::max(1, n - 1);
    p.drawLine(QPointF(x, r.top() + 5), QPointF(x, r.bottom() - 5 - (i % 2) * 4));
  }
}

// A stitched book, the shape of a volume.
void Book(QPainter& p, const Palette& c, QRectF r) {
  p.setPen(Pen(c.ink, 1.4));
  p.setBrush(c.accent);
  p.drawRoundedRect(r, 1.5, 1.5);
  p.setBrush(c.paper);
  // The paper label sits 55% across the cover and reaches 45% of its height.
  p.drawRect(QRectF(r.left() + r.width() * 0.55, r.top() + 3, r.width() * 0.28, r.height() * 0.45));
  p.setPen(Pen(c.paper, 1.2));
  // Four stitches on the left edge, spaced (h - 8) / 3 apart from 4 px below the top; with h = 28
  // that is 20/3 px.
  for (int i = 0; i < 4; ++i) {
    double y = r.top() + 4 + i * (r.height() - 8) / 3;
    p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.left() + 6, y));
  }
}

// The arms reach `size` px both across and up or down from the tip. With `left` they lie to the
// right of the tip, so the chevron points left. The path is open, so it is stroked only.
void Chevron(QPainter& p, const Palette& c, QPointF tip, double size, bool left, double width) {
  QPainterPath path;
  double dx = left ? size : -size;
  path.moveTo(tip.x() + dx, tip.y() - size);
  path.lineTo(tip);
  path.lineTo(tip.x() + dx, tip.y() + size);
  p.setPen(Pen(c.accent, width));
  p.setBrush(Qt::NoBrush);
  p.drawPath(path);
}

// The handle is drawn first and starts just outside the rim (0.72 radius on each axis), so the
// lens painted after it covers the handle's round cap.
void Magnifier(QPainter& p, const Palette& c, QPointF centre, double radius) {
  p.setPen(Pen(c.ink, 3.2));
  QPointF d(radius * 0.72, radius * 0.72);
  p.drawLine(centre + d, centre + d * 1.9);
  p.setPen(Pen(c.ink, 2.2));
  p.setBrush(c.paper);
  p.drawEllipse(centre, radius, radius);
  p.setPen(Pen(c.accent, 2.4));
  p.drawLine(centre + QPointF(-radius * 0.45, 0), centre + QPointF(radius * 0.45, 0));
}

// `index` picks the picture in strip order, drawn on a 40 x 40 grid; an index outside 0..9 draws
// nothing. Each case sets its own pen and brush.
void DrawIcon(QPainter& p, int index, const Palette& c) {
  switch (index) {
    case 0: {  // select all: a page inside a dashed frame
      Page(p, c, QRectF(9, 7, 22, 27));
      TextLines(p, c, QRectF(9, 7, 22, 27), 4);
      QPen dash(c.accent, 1.8, Qt::DashLine);
      dash.setDashPattern({2.2, 1.6});
      p.setPen(dash);
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(QRectF(4.5, 3.5, 31, 34), 3, 3);
      break;
    }
    case 1:  // copy: two pages
      Page(p, c, QRectF(6, 5, 19, 24));
      TextLines(p, c, QRectF(6, 5, 19, 24), 3);
      Page(p, c, QRectF(15, 12, 19, 24));
      TextLines(p, c, QRectF(15, 12, 19, 24), 3);
      break;
    case 2: {  // print
      Page(p, c, QRectF(11, 4, 18, 13));
      p.setPen(Pen(c.ink, 1.5));
      p.setBrush(c.line);
      p.drawRoundedRect(QRectF(4, 15, 32, 14), 3, 3);
      p.setBrush(c.accent);
      p.setPen(Qt::NoPen);
      p.drawEllipse(QPointF(30, 20), 1.8, 1.8);
      Page(p, c, QRectF(10, 24, 20, 13));
      TextLines(p, c, QRectF(10, 22, 20, 15), 4);
      break;
    }
    case 3:  // previous volume
      Book(p, c, QRectF(17, 6, 18, 28));
      // Two chevrons 6 px apart form a double arrow, so the volume buttons differ from the page
      // buttons, which have one.
      Chevron(p, c, QPointF(4, 20), 6.5, true, 2.8);
      Chevron(p, c, QPointF(10, 20), 6.5, true, 2.8);
      break;
    case 4:  // previous page
      Page(p, c, QRectF(16, 6, 19, 28));
      TextLines(p, c, QRectF(16, 6, 19, 28), 3);
      Chevron(p, c, QPointF(5, 20), 7.5, true, 3.2);
      break;
    case 5:  // next page
      Page(p, c, QRectF(5, 6, 19, 28));
      TextLines(p, c, QRectF(5, 6, 19, 28), 3);
      Chevron(p, c, QPointF(35, 20), 7.5, false, 3.2);
      break;
    case 6:  // next volume
      Book(p, c, QRectF(5, 6, 18, 28));
      Chevron(p, c, QPointF(30, 20), 6.5, false, 2.8);
      Chevron(p, c, QPointF(36, 20), 6.5, false, 2.8);
      break;
    case 7:  // previous hit
      Magnifier(p, c, QPointF(22, 16), 9);
      Chevron(p, c, QPointF(4, 30), 5.5, true, 2.8);
      break;
    case 8:  // next hit
      Magnifier(p, c, QPointF(16, 16), 9);
      Chevron(p, c, QPointF(36, 30), 5.5, false, 2.8);
      break;
    case 9: {  // information: a seal with an "i"
      p.setPen(Pen(c.ink, 1.4));
      p.setBrush(c.accent);
      // The "i" is a paper dot above a rounded paper stem on the accent disc.
      p.drawEllipse(QPointF(20, 20), 15, 15);
      p.setPen(Qt::NoPen);
      p.setBrush(c.paper);
      p.drawEllipse(QPointF(20, 12.5), 2.6, 2.6);
      p.drawRoundedRect(QRectF(17.6, 17, 4.8, 12), 1.5, 1.5);
      break;
    }
  }
}

// The background row that lies under strip row r, as the toolbar blends them:
// rows are matched in bottom-up order, four rows up from the background's bottom.
int BackRow(int r) { return kBackH - 1 - ((kIcon - 1 - r) + 4); }
// The background column under column j of picture p (buttons 47 apart, separators 6).
int BackColumn(int picture, int j) {
  // Starts 47 px apart, with a 6 px separator (a gap of 53) before pictures 2, 3, 7 and 9.
  static const int x0[kIcons] = {3, 50, 103, 156, 203, 250, 297, 350, 397, 450};
  return x0[picture] + j;
}

// Paints all ten pictures on a transparent canvas, then flattens them onto the background pixels
// each button will cover.
QImage Strip(const Palette& c, bool hot, const QImage& back) {
  QImage icons(kIcon * kIcons, kIcon, QImage::Format_ARGB32_Premultiplied);
  // Pixels nothing paints keep alpha 0 and later become the key colour.
  icons.fill(Qt::transparent);
  QPainter p(&icons);
  p.setRenderHint(QPainter::Antialiasing);
  for (int i = 0; i < kIcons; ++i) {
    // save and restore keep each picture's translation, pen and brush from reaching the next one.
    p.save();
    p.translate(i * kIcon, 0);
    if (hot) {
      // The hot glow fades to fully transparent at radius 21, so the corners of its rounded square
      // blend into the background.
      QRadialGradient glow(QPointF(20, 20), 21);
      glow.setColorAt(0, QColor(255, 236, 170, 235));
      glow.setColorAt(0.75, QColor(250, 214, 130, 170));
      glow.setColorAt(1, QColor(240, 200, 120, 0));
      p.setPen(QPen(QColor(201, 154, 59, 200), 1));
      p.setBrush(glow);
      p.drawRoundedRect(QRectF(0.5, 0.5, 39, 39), 6, 6);
    }
    DrawIcon(p, i, c);
    p.restore();
  }
  // The painter must end before the pixels of the image it paints on are read.
  p.end();
  // Flatten: see-through pixels become the key colour, the edges are mixed with
  // the background they will stand on.
  QImage out(icons.size(), QImage::Format_RGB888);
  // Plain ARGB32 gives straight, not premultiplied, colour channels, which mix blends against the
  // background.
  QImage src = icons.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < kIcon; ++y) {
    for (int x = 0; x < out.width(); ++x) {
      QRgb s = src.pixel(x, y);
      int a = qAlpha(s);
      // Alpha below 8 counts as see-through, so a faint antialiased fringe becomes key colour
      // instead of a speck.
      if (a < 8) {
        out.setPixel(x, y, kKey);
        continue;
      }
      // BackRow(y) works out to y + 3, so strip rows 0..39 take background rows 3..42.
      QRgb b = back.pixel(BackColumn(x / kIcon, x % kIcon), BackRow(y));
      // Alpha blend rounded to nearest; for a = 128, fg = 0 and bg = 255 it gives (127 * 255 +
      // 127) / 255 = 127.
      auto mix = [a](int fg, int bg) { return (fg * a + bg * (255 - a) + 127) / 255; };
      QRgb v = qRgb(mix(qRed(s), qRed(b)), mix(qGreen(s), qGreen(b)), mix(qBlue(s), qBlue(b)));
      // A blended pixel that lands exactly on the key would show as see-through, so its red is
      // moved one step.
      if (v == kKey) v = qRgb(254, 0, 255);
      out.setPixel(x, y, v);
    }
  }
  return out;
}

// The About picture is opaque: a paper gradient, faint text columns, a double frame, a seal, the
// title and a few lines of text.
QImage About() {
  QImage img(500, 350, QImage::Format_RGB888);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  QLinearGradient paper(0, 0, 0, 350);
  paper.setColorAt(0, QColor(252, 247, 236));
  paper.setColorAt(1, QColor(236, 224, 198));
  p.fillRect(img.rect(), paper);
  // Faint columns of a classical text on the right.
  QFont column(QStringLiteral("Noto Serif CJK TC"));
  column.setPixelSize(17);
  p.setFont(column);
  // Alpha 60 keeps the columns faint behind the rest.
  p.setPen(QColor(150, 120, 90, 60));
  const QString lines[] = {QStringLiteral("學而時習之不亦說乎"), QStringLiteral("有朋自遠方來不亦樂乎"),
                           QStringLiteral("人不知而不慍不亦君子乎"), QStringLiteral("溫故而知新可以為師矣")};
  // Each string is drawn one character at a time down a column. Columns run leftward from x = 470,
  // 26 px apart, and characters are 21 px apart from y = 34, so an 11-character line ends at y =
  // 244.
  for (int i = 0; i < 4; ++i)
    for (int k = 0; k < lines[i].size(); ++k)
      p.drawText(QPointF(470 - i * 26, 34 + k * 21), lines[i].at(k));
  // Frame.
  p.setPen(QPen(QColor(150, 110, 60), 2));
  p.setBrush(Qt::NoBrush);
  p.drawRect(QRectF(8, 8, 484, 334));
  p.setPen(QPen(QColor(150, 110, 60), 0.8));
  p.drawRect(QRectF(13, 13, 474, 324));
  // Seal.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(178, 34, 34));
  p.drawRoundedRect(QRectF(40, 52, 118, 118), 10, 10);
  QFont seal(QStringLiteral("Noto Serif CJK JP"));
  seal.setPixelSize(46);
  seal.setWeight(QFont::Black);
  p.setFont(seal);
  p.setPen(QColor(255, 244, 228));
  // The seal's two characters take its upper and lower halves, each 59 px tall.
  p.drawText(QRectF(40, 52, 118, 59), Qt::AlignCenter, QStringLiteral("典"));
  p.drawText(QRectF(40, 108, 118, 59), Qt::AlignCenter, QStringLiteral("籍"));
  // Title and lines.
  QFont title(QStringLiteral("Noto Serif CJK JP"));
  title.setPixelSize(54);
  title.setWeight(QFont::Bold);
  p.setFont(title);
  p.setPen(QColor(50, 36, 28));
  p.drawText(QPointF(182, 112), QStringLiteral("典籍"));
  QFont latin(QStringLiteral("Noto Serif CJK JP"));
  latin.setPixelSize(22);
  latin.setLetterSpacing(QFont::AbsoluteSpacing, 3);
  p.setFont(latin);
  p.setPen(QColor(140, 40, 28));
  p.drawText(QPointF(186, 146), QStringLiteral("TENSEKI"));
  QFont body(QStringLiteral("Noto Sans CJK JP"));
  body.setPixelSize(15);
  p.setFont(body);
  p.setPen(QColor(60, 48, 40));
  p.drawText(QPointF(186, 176), QStringLiteral("漢籍全文検索・閲覧システム"));
  p.setPen(QPen(QColor(150, 110, 60), 1));
  p.drawLine(QPointF(40, 206), QPointF(380, 206));
  body.setPixelSize(13);
  p.setFont(body);
  p.setPen(QColor(70, 58, 50));
  p.drawText(QPointF(40, 232), QStringLiteral("目録から巻を選んで頁をめくり、"));
  p.drawText(QPointF(40, 254), QStringLiteral("全文・正文・注釈を異体字も含めて検索します。"));
  body.setPixelSize(12);
  p.setFont(body);
  p.setPen(QColor(120, 100, 84));
  p.drawText(QPointF(40, 316), QStringLiteral("クリックで閉じます"));
  return img;
}

// A 32 x 32 double-headed horizontal arrow. The fill and a 2.2 px white outline are drawn first,
// then a 1 px dark pen traces the same path, leaving a dark edge inside a white halo.
QImage Cursor() {
  QImage img(32, 32, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath arrow;
  arrow.moveTo(2, 16);
  arrow.lineTo(10, 8);
  arrow.lineTo(10, 13);
  arrow.lineTo(22, 13);
  arrow.lineTo(22, 8);
  arrow.lineTo(30, 16);
  arrow.lineTo(22, 24);
  arrow.lineTo(22, 19);
  arrow.lineTo(10, 19);
  arrow.lineTo(10, 24);
  arrow.closeSubpath();
  p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(QColor(181, 48, 31));
  p.drawPath(arrow);
  p.setPen(QPen(QColor(40, 28, 20), 1));
  p.setBrush(Qt::NoBrush);
  p.drawPath(arrow);
  return img;
}

// Drawn on a 32-unit grid scaled by size / 32: at 256, s = 8, so the square is 240 px and the
// character 192 px. The text box is 0.96 of the height, which lifts the character slightly.
QImage Icon(int size) {
  QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
  img.fill(Qt::transparent);
  QPainter p(&img);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  double s = size / 32.0;
  p.setPen(QPen(QColor(120, 20, 16), 1.0 * s));
  p.setBrush(QColor(181, 40, 30));
  p.drawRoundedRect(QRectF(1 * s, 1 * s, 30 * s, 30 * s), 5 * s, 5 * s);
  QFont f(QStringLiteral("Noto Serif CJK JP"));
  f.setPixelSize(int(24 * s));
  f.setWeight(QFont::Black);
  p.setFont(f);
  p.setPen(QColor(255, 246, 232));
  p.drawText(QRectF(0, 0, size, size * 0.96), Qt::AlignCenter, QStringLiteral("典"));
  return img;
}

// QImage::save picks the format from the file suffix; one status line is printed for each file.
bool Save(const QImage& img, const QString& path) {
  bool ok = img.save(path);
  std::printf("%s %s (%dx%d)\n", ok ? "wrote" : "FAILED", qPrintable(path), img.width(),
              img.height());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  // Fonts and text drawing need the application object to exist before any picture is painted.
  QApplication app(argc, argv);
  // Exit code 2 means the output folder was not given.
  if (argc < 2) {
    std::fprintf(stderr, "usage: drawpictures OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  QImage back = Background();
  // The strips blend against this background, so it is drawn once and passed to all three. &= does
  // not short-circuit, so every file is still attempted after a failure.
  bool ok = Save(back, dir + "/toolbar_back.bmp");
  ok &= Save(Strip(kNormal, false, back), dir + "/buttons_normal.bmp");
  ok &= Save(Strip(kDisabled, false, back), dir + "/buttons_disabled.bmp");
  ok &= Save(Strip(kHot, true, back), dir + "/buttons_hot.bmp");
  ok &= Save(About(), dir + "/about.png");
  ok &= Save(Cursor(), dir + "/slider_cursor.png");
  ok &= Save(Icon(256), dir + "/icon128.png");
  ok &= Save(Icon(32), dir + "/icon143.png");
  // 0 only when every file was saved.
  return ok ? 0 : 1;
}

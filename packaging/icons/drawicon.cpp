// Draws the application icon for the desktop: a scalable tenseki.svg with the
// character as an outline (no font needed to show it) and PNGs of the hicolor
// sizes rendered from it. Run by packaging/icons/draw.sh; the results are committed.
#include <QApplication>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <cstdio>

namespace {

constexpr int kSize = 256;  // the SVG's view box; the window icon's proportions

// Prints two decimals and then strips trailing zeros and a bare point, so 12.50 becomes "12.5" and
// 8.00 becomes "8".
QString Num(double v) { return QString::number(v, 'f', 2).remove(QRegularExpression("\\.?0+$")); }

// The glyph 典 placed as the window icon places it (centred in the upper 96%).
QPainterPath Glyph() {
  QFont f(QStringLiteral("Noto Serif CJK JP"));
  // For a 256 view box this is 192 pixels, the same fraction as 24 of 32.
  f.setPixelSize(24 * kSize / 32);
  f.setWeight(QFont::Black);
  QFontMetricsF fm(f);
  const QString text = QStringLiteral("典");
  // Centred horizontally by the advance width. Vertically, the line box is centred in 245.76
  // pixels and the baseline sits an ascent below its top.
  double x = (kSize - fm.horizontalAdvance(text)) / 2;
  double y = (kSize * 0.96 - fm.height()) / 2 + fm.ascent();
  QPainterPath path;
  path.addText(QPointF(x, y), f, text);
  // simplified merges overlapping strokes into one outline, so the nonzero fill shows no seams.
  return path.simplified();
}

QString PathData(const QPainterPath& path) {
  QString d;
  for (int i = 0; i < path.elementCount(); ++i) {
    const QPainterPath::Element e = path.elementAt(i);
    if (e.type == QPainterPath::MoveToElement) {
      d += QStringLiteral("M%1 %2").arg(Num(e.x), Num(e.y));
    } else if (e.type == QPainterPath::LineToElement) {
      d += QStringLiteral("L%1 %2").arg(Num(e.x), Num(e.y));
    } else if (e.type == QPainterPath::CurveToElement) {
      // A CurveToElement is followed by two data elements, the second control point and the end
      // point. Skipping them keeps them from being read as separate commands.
      const QPainterPath::Element c2 = path.elementAt(i + 1), to = path.elementAt(i + 2);
      d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
               .arg(Num(e.x), Num(e.y), Num(c2.x), Num(c2.y), Num(to.x), Num(to.y));
      i += 2;
    }
  }
  // The Z applies to the last subpath only; a fill closes open subpaths anyway.
  return d + QLatin1Char('Z');
}

QByteArray Svg() {
  // With s = 8, the frame sits at 8, is 240 wide with a corner radius of 40, and has an 8-wide
  // stroke.
  const double s = kSize / 32.0;
  QString svg = QStringLiteral(
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n"
      "  <title>典籍 Tenseki</title>\n"
      "  <rect x=\"%2\" y=\"%2\" width=\"%3\" height=\"%3\" rx=\"%4\" ry=\"%4\" fill=\"#b5281e\" "
      "stroke=\"#781410\" stroke-width=\"%5\"/>\n"
      "  <path fill=\"#fff6e8\" fill-rule=\"nonzero\" d=\"%6\"/>\n"
      "</svg>\n")
                    .arg(kSize)
                    .arg(Num(1 * s))
                    .arg(Num(30 * s))
                    .arg(Num(5 * s))
                    .arg(Num(1 * s))
                    .arg(PathData(Glyph()));
  return svg.toUtf8();
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: drawicon OUTDIR\n");
    return 2;
  }
  const QString dir = QString::fromLocal8Bit(argv[1]);
  const QByteArray svg = Svg();
  QFile file(dir + QStringLiteral("/tenseki.svg"));
  // A short write counts as failure, the same as a failed open.
  if (!file.open(QIODevice::WriteOnly) || file.write(svg) != svg.size()) {
    std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
    return 1;
  }
  file.close();
  // The PNGs are rendered from the same bytes that were written as the SVG.
  QSvgRenderer renderer(svg);
  bool ok = renderer.isValid();
  for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512}) {
    QImage img(size, size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // render scales the 256 view box to the whole image, whatever its size.
    renderer.render(&p);
    p.end();
    const QString path = dir + QStringLiteral("/tenseki-%1.png").arg(size);
    bool saved = img.save(path);
    std::printf("%s %s\n", saved ? "wrote" : "FAILED", qPrintable(path));
    // Every size is attempted even after a failure. The exit code is 1 if the SVG failed to parse
    // or any save failed.
    ok &= saved;
  }
  return ok ? 0 : 1;
}

#!/usr/bin/python3
"""Draw the pictures of graphics/ that the installer copies into an installation.

Usage:
    /usr/bin/python3 tools/draw_graphics.py [OUTPUT_DIR]

OUTPUT_DIR defaults to data/graphics/ of the repository. Needs Pillow and the
Noto CJK fonts (Debian: apt-get install python3-pil fonts-noto-cjk).

Every picture is drawn from scratch: calm vertical gradients (the main window
writes the product name and the operation's caption over them), and plain
rounded buttons with transparent corners. Backgrounds and buttons are palette GIFs without
dithering, so they stay a few kilobytes; icons are multi-size ICO files.
File names are the ones the program looks up, in lower case.
"""

import os
import sys

from PIL import Image, ImageDraw, ImageFont

FONT_FILE = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc"
PRODUCT = "Velmarcorine"

_face_index = None


def font(size):
    """Noto Sans CJK SC at the given pixel size (simplified Chinese glyph forms)."""
    global _face_index
    if _face_index is None:
        _face_index = 0
        for i in range(10):
            try:
                f = ImageFont.truetype(FONT_FILE, 12, index=i)
            except OSError:
                break
            if f.getname()[0] == "Noto Sans CJK SC":
                _face_index = i
                break
    return ImageFont.truetype(FONT_FILE, size, index=_face_index)


def mix(a, b, t):
    return tuple(round(x + (y - x) * t) for x, y in zip(a, b))


def gradient(size, top, bottom):
    w, h = size
    img = Image.new("RGB", size)
    d = ImageDraw.Draw(img)
    for y in range(h):
        d.line([(0, y), (w, y)], fill=mix(top, bottom, y / max(1, h - 1)))
    return img


def text_centered(d, cx, y, text, fnt, fill):
    left, top, right, bottom = d.textbbox((0, 0), text, font=fnt)
    d.text((cx - (right - left) / 2 - left, y - top), text, font=fnt, fill=fill)
    return bottom - top


def save_gif(img, path, colors=64, mask=None):
    """A palette GIF; where `mask` is 0 the picture is transparent."""
    if mask is None:
        img.convert("P", palette=Image.Palette.ADAPTIVE, colors=colors,
                    dither=Image.Dither.NONE).save(path, optimize=True)
        return
    pal = img.convert("P", palette=Image.Palette.ADAPTIVE, colors=colors - 1,
                      dither=Image.Dither.NONE)
    clear = colors - 1
    palette = pal.getpalette()[: 3 * clear]
    palette += [0, 0, 0] * (clear + 1 - len(palette) // 3)
    pal.putpalette(palette)
    pal.paste(clear, mask=mask.point(lambda v: 255 if v == 0 else 0))
    pal.save(path, transparency=clear)


# Calm tints: (top, bottom, ink) per picture family.
BLUE = ((232, 240, 248), (170, 196, 222), (38, 66, 104))
TEAL = ((230, 244, 242), (160, 204, 198), (26, 84, 80))
SAND = ((246, 242, 232), (214, 200, 170), (96, 72, 34))
SLATE = ((238, 240, 244), (184, 190, 204), (52, 58, 76))
GREEN = ((236, 245, 234), (178, 208, 172), (40, 86, 42))
LILAC = ((242, 238, 248), (196, 184, 220), (70, 52, 104))


def background(path, size, tint, caption=None, note=None, name_size=None, at=0.36):
    """Gradient, product name with an accent rule, optional caption and note.

    `at` is the height of the name as a fraction of the picture's height."""
    top, bottom, ink = tint
    w, h = size
    img = gradient(size, top, bottom)
    d = ImageDraw.Draw(img)
    name_size = name_size or max(28, w // 14)
    y = h * at
    y += text_centered(d, w / 2, y, PRODUCT, font(name_size), ink) + name_size * 0.45
    rule = w * 0.22
    d.line([(w / 2 - rule, y), (w / 2 + rule, y)], fill=mix(ink, bottom, 0.45), width=2)
    y += name_size * 0.5
    if caption:
        y += text_centered(d, w / 2, y, caption, font(max(18, name_size // 2)), ink) + name_size * 0.4
    if note:
        text_centered(d, w / 2, y, note, font(max(14, name_size // 3)), mix(ink, bottom, 0.35))
    save_gif(img, path)


def rounded_button(size, tint, radius=14):
    top, bottom, ink = tint
    w, h = size
    face = gradient(size, mix(top, (255, 255, 255), 0.4), bottom)
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, w - 1, h - 1], radius, fill=255)
    img = Image.new("RGB", size, bottom)
    img.paste(face, (0, 0), mask)
    d = ImageDraw.Draw(img)
    d.rounded_rectangle([0, 0, w - 1, h - 1], radius, outline=mix(ink, bottom, 0.3), width=2)
    img.info["mask"] = mask  # the corners outside it are transparent
    return img, d


def text_button(path, size, tint, label, sub=None):
    img, d = rounded_button(size, tint)
    w, h = size
    ink = tint[2]
    big = font(int(h * (0.28 if sub else 0.46)))
    if sub:
        small = font(int(h * 0.15))
        bh = d.textbbox((0, 0), label, font=big)
        sh = d.textbbox((0, 0), sub, font=small)
        total = (bh[3] - bh[1]) + (sh[3] - sh[1]) + h * 0.08
        y = (h - total) / 2
        y += text_centered(d, w / 2, y, label, big, ink) + h * 0.08
        text_centered(d, w / 2, y, sub, small, mix(ink, tint[1], 0.3))
    else:
        bb = d.textbbox((0, 0), label, font=big)
        text_centered(d, w / 2, (h - (bb[3] - bb[1])) / 2, label, big, ink)
    save_gif(img, path, colors=48, mask=img.info.get("mask"))


def folder_button(path, size, tint, label):
    img, d = rounded_button(size, tint)
    w, h = size
    ink = tint[2]
    fw, fh = w * 0.42, h * 0.36
    x0, y0 = (w - fw) / 2, h * 0.16
    d.rounded_rectangle([x0, y0, x0 + fw * 0.45, y0 + fh * 0.3], 3, fill=(226, 178, 74))
    d.rounded_rectangle([x0, y0 + fh * 0.18, x0 + fw, y0 + fh], 4, fill=(240, 196, 92),
                        outline=(170, 122, 30), width=2)
    text_centered(d, w / 2, h * 0.64, label, font(int(h * 0.2)), ink)
    save_gif(img, path, colors=48, mask=img.info.get("mask"))


def back_button(path, size, tint, label):
    img, d = rounded_button(size, tint)
    w, h = size
    ink = tint[2]
    cx, cy, s = w / 2, h * 0.34, h * 0.2
    d.polygon([(cx - s * 1.3, cy), (cx - s * 0.2, cy - s), (cx - s * 0.2, cy + s)], fill=ink)
    d.rectangle([cx - s * 0.3, cy - s * 0.4, cx + s * 1.3, cy + s * 0.4], fill=ink)
    text_centered(d, w / 2, h * 0.64, label, font(int(h * 0.2)), ink)
    save_gif(img, path, colors=48, mask=img.info.get("mask"))


def logo(path, size, kind):
    w, h = size
    img = gradient(size, (250, 250, 252), (226, 232, 240))
    d = ImageDraw.Draw(img)
    r = h * 0.38
    cx, cy = h * 0.5, h * 0.5
    if kind == "e":
        d.rounded_rectangle([cx - r, cy - r, cx + r, cy + r], int(r * 0.4), fill=(40, 96, 160))
        f = font(int(r * 1.5))
        bb = d.textbbox((0, 0), "e", font=f)
        text_centered(d, cx, cy - (bb[3] - bb[1]) / 2, "e", f, (255, 255, 255))
        label, ink = PRODUCT, (40, 70, 110)
    else:
        d.ellipse([cx - r, cy - r, cx + r, cy + r], fill=(176, 42, 48))
        d.ellipse([cx - r * 0.62, cy - r * 0.62, cx + r * 0.62, cy + r * 0.62],
                  outline=(255, 232, 160), width=3)
        label, ink = "Ostrel", (120, 30, 36)
    f = font(int(h * 0.3))
    bb = d.textbbox((0, 0), label, font=f)
    d.text((h * 1.0, (h - (bb[3] - bb[1])) / 2 - bb[1]), label, font=f, fill=ink)
    save_gif(img, path, colors=48, mask=img.info.get("mask"))


def icon_image(kind, n):
    """One square RGBA icon of n pixels."""
    img = Image.new("RGBA", (n, n), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    m = max(1, n // 16)
    if kind == "app":
        d.rounded_rectangle([m, m, n - 1 - m, n - 1 - m], max(2, n // 5), fill=(40, 96, 160, 255))
        bars = [0.45, 0.7, 0.55, 0.85]
        bw = (n - 6 * m) / (len(bars) * 1.6)
        for i, t in enumerate(bars):
            x = 3 * m + i * bw * 1.6 + bw * 0.3
            d.rectangle([x, n - 3 * m - t * (n - 7 * m), x + bw, n - 3 * m],
                        fill=(255, 255, 255, 235))
    elif kind == "question":
        d.ellipse([m, m, n - 1 - m, n - 1 - m], fill=(40, 110, 190, 255),
                  outline=(20, 60, 120, 255), width=max(1, n // 24))
        text_centered(d, n / 2, n * 0.17, "?", font(int(n * 0.62)), (255, 255, 255, 255))
    elif kind == "calc":
        d.rounded_rectangle([2 * m, m, n - 1 - 2 * m, n - 1 - m], max(2, n // 8),
                            fill=(70, 78, 92, 255))
        x0, x1 = 4 * m, n - 1 - 4 * m
        d.rectangle([x0, 3 * m, x1, int(n * 0.34)], fill=(196, 226, 196, 255))
        # 3 x 3 keys on whole pixels with at least one pixel between them.
        gap = max(1, n // 24)
        top, bottom = int(n * 0.42), n - 1 - 3 * m
        kw = (x1 - x0 + 1 - 2 * gap) // 3
        kh = (bottom - top + 1 - 2 * gap) // 3
        for r in range(3):
            for c in range(3):
                x, y = x0 + c * (kw + gap), top + r * (kh + gap)
                fill = (236, 150, 60, 255) if (r, c) == (2, 2) else (230, 232, 236, 255)
                d.rectangle([x, y, x + kw - 1, y + kh - 1], fill=fill)
    return img


def icon(path, kind, sizes=(16, 24, 32, 48, 64)):
    images = [icon_image(kind, n) for n in sizes]
    images[-1].save(path, format="ICO", sizes=[(n, n) for n in sizes],
                    append_images=images[:-1])


# Main-window backgrounds: the idle picture and one per kind of operation, told apart by their
# tint; the main window writes the product name and the operation's caption over them.
MAIN = (1024, 768)
BACKGROUNDS = [
    ("aaaa.gif", BLUE),
    ("aaaazp.gif", GREEN),  # the training edition's idle picture
    ("cccc.gif", TEAL),
    ("codechec.gif", TEAL),
    ("wzx.gif", SLATE),
    ("jbqk.gif", SAND),
    ("kkkk.gif", GREEN),
    ("gggg.gif", LILAC),
    ("dddd.gif", LILAC),
    ("duizhao.gif", SAND),
]


def draw_all(out):
    os.makedirs(out, exist_ok=True)
    # The workspace writes the name and the caption itself, where no screen covers them.
    for name, tint in BACKGROUNDS:
        save_gif(gradient(MAIN, tint[0], tint[1]), os.path.join(out, name))
    # Edition choice: background, the three picture buttons, the two alternating logos.
    # The name stands at the top, leaving the middle for the buttons and the logo.
    background(os.path.join(out, "fm.gif"), (720, 440), BLUE, "请选择版本", None,
               name_size=44, at=0.07)
    text_button(os.path.join(out, "n1.gif"), (200, 120), BLUE, "学校版", "Scolvane")
    text_button(os.path.join(out, "n2.gif"), (200, 120), GREEN, "培训机构版", "Trevindal")
    text_button(os.path.join(out, "n4.gif"), (200, 120), SLATE, "退  出", "Exit")
    logo(os.path.join(out, "e标.gif"), (160, 48), "e")
    logo(os.path.join(out, "ostrel标.gif"), (160, 48), "ostrel")
    # Background of the set-up and exit screens: quiet and without words, since the screens'
    # buttons may stand anywhere on it.
    img = gradient((640, 480), BLUE[0], mix(BLUE[0], BLUE[1], 0.6))
    save_gif(img, os.path.join(out, "bbbb.gif"))
    # Picture buttons of the set-up screens and of the file explorer screen.
    text_button(os.path.join(out, "确定.gif"), (120, 44), BLUE, "确定")
    text_button(os.path.join(out, "返回.gif"), (120, 44), SLATE, "返回")
    folder_button(os.path.join(out, "explore.gif"), (120, 90), SAND, "浏览C盘")
    back_button(os.path.join(out, "return1.gif"), (120, 90), SLATE, "返回")
    # Icons: main window, the exit screen's question, the calculator button.
    icon(os.path.join(out, "graph07.ico"), "app")
    icon(os.path.join(out, "graph03.ico"), "question", sizes=(16, 32, 48))
    icon(os.path.join(out, "calc2.ico"), "calc", sizes=(16, 24, 32, 48))


def main(argv):
    here = os.path.dirname(os.path.abspath(__file__))
    out = argv[1] if len(argv) > 1 else os.path.join(here, os.pardir, "data", "graphics")
    out = os.path.normpath(out)
    draw_all(out)
    for name in sorted(os.listdir(out)):
        p = os.path.join(out, name)
        with Image.open(p) as im:
            print("%-16s %9s %7d bytes" % (name, "%dx%d" % im.size, os.path.getsize(p)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

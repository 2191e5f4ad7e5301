#!/usr/bin/python3
"""The catch example (examples/catch/catch.cpp) written for pygame, as a
pygame game writes it, for tools/bench-report's frame-rate comparison: the
same art (examples/catch/data), the same moves (the autoplayer, the apples'
fall, the same C library rand() sequence, so the same catches), the same
frame: fill, five apples, the basket, the score text, flip. Unpaced (no
clock tick), like `catch --autoplay --fps 0`.

    catch_pygame.py --data DIR [--display WxHxBPP] [--frames N]

The display is 800x600x32 (the desktop catch) or 320x240x16 (the handheld
catch); pygame gives the dummy driver's window the surface it chooses (32
bits, whatever depth is asked for), and the game draws on what it is given.
The score text is rendered again only when the score changes (KOR_Font
keeps the text it drew; so does a careful pygame game). Prints
"catch: score N" at the end, as catch does.
"""
import argparse
import ctypes
import os
import sys

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
os.environ["PYGAME_HIDE_SUPPORT_PROMPT"] = "1"
import pygame  # noqa: E402

FONT = "/usr/share/fonts/truetype/freefont/FreeSans.ttf"
BASKET_PAUSE, APPLE_PAUSE = 150, 120


class Anim:
    """A sprite's frames stepped by their pause against the tick clock, as
    KOR_Sprite::draw steps them."""

    def __init__(self, frames, pause, now):
        self.frames, self.pause, self.frame, self.last = frames, pause, 0, now

    def image(self, now):
        if now - self.last > self.pause:
            self.frame = (self.frame + 1) % len(self.frames)
            self.last = now
        return self.frames[self.frame]


def collide(x1, y1, w1, h1, x2, y2, w2, h2):
    """Sprite_Collide: the boxes shrunk by a tenth on every side overlap."""
    return not (y2 + 0.1 * h2 > y1 + 0.9 * h1 or y1 + 0.1 * h1 > y2 + 0.9 * h2 or
                x2 + 0.1 * w2 > x1 + 0.9 * w1 or x1 + 0.1 * w1 > x2 + 0.9 * w2)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--data", required=True)
    parser.add_argument("--display", default="800x600x32")
    parser.add_argument("--frames", type=int, default=600)
    args = parser.parse_args()
    try:
        w, h, bpp = (int(v) for v in args.display.split("x"))
    except ValueError:
        sys.exit("catch_pygame.py: --display must be WxHxBPP")
    if bpp not in (16, 32) or args.frames < 1:
        sys.exit("catch_pygame.py: --display WxHxBPP with BPP 16 or 32, --frames 1 or more")
    rand = ctypes.CDLL(None).rand  # the C library's, unseeded, as catch's rand()

    pygame.display.init()
    pygame.font.init()
    screen = pygame.display.set_mode((w, h), 0, bpp)
    basket = [pygame.image.load(os.path.join(args.data, "basket", "basket%d.png" % i)).convert_alpha()
              for i in range(3)]
    sheet = pygame.image.load(os.path.join(args.data, "fruit", "fruit.png")).convert_alpha()
    cells = [sheet.subsurface((24 * i, 0, 24, 24)) for i in range(4)]
    font = pygame.font.Font(FONT, h // 20)
    background = (30, 60, 110)

    now = pygame.time.get_ticks()
    player = [w // 2, h - 30]
    player_anim = Anim(basket, BASKET_PAUSE, now)
    pw = basket[0].get_width()
    apples = [[rand() % (w - 24), -h // 8 * i] for i in range(5)]
    apple_anims = [Anim(cells, APPLE_PAUSE, now) for _ in range(5)]
    score, shown, text = 0, -1, None
    for _ in range(args.frames):
        pygame.event.pump()
        for e in pygame.event.get():
            if e.type == pygame.QUIT:
                return
        now = pygame.time.get_ticks()
        low = None
        for a in apples:
            if a[1] < player[1] and (low is None or a[1] > low[1]):
                low = a
        aim = low[0] + 12 - player[0] - pw // 2 if low else 0
        direction = (aim > 0) - (aim < 0)
        player[0] = min(max(player[0] + 6 * direction, 0), w - pw)
        for a in apples:
            a[1] += 3 + score // 8
            caught = collide(player[0], player[1], pw, 24, a[0], a[1], 24, 24)
            score += caught
            if caught or a[1] > h:
                a[0] = rand() % (w - 24)
                a[1] = -24 - rand() % (h // 2)
        screen.fill(background)
        for a, anim in zip(apples, apple_anims):
            screen.blit(anim.image(now), a)
        screen.blit(player_anim.image(now), player)
        if score != shown:
            text = font.render("Caught: %d" % score, True, (255, 255, 255))
            shown = score
        screen.blit(text, (8, 4))
        pygame.display.flip()
    print("catch: score %d" % score)
    pygame.quit()


if __name__ == "__main__":
    main()

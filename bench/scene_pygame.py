#!/usr/bin/python3
"""The sprite scene of kor-bench (bench_scene.cpp) written for pygame, as a
pygame game writes it: sprites in a pygame.sprite.Group, each frame
Group.clear with the background, move and animate, Group.draw, flip. The
frames, the motion and the background are those of bench/scene_art.h.

    scene_pygame.py --out FILE.json [--display WxHxBPP] [--rounds N]
                    [--min-time SECONDS] [--scenes sprite,alpha,loop,map]

Writes its measurements in the JSON form of Google Benchmark's output
(BM_Scene_Pygame/N, CPU time per frame, and for the loop and the map the
time on the clock as real_time, which counts what an X server does for a
present; BM_Scene_PygameAlpha/N for the
alpha scene: the soft-edged RGBA figures of kor_scene::soft_pixels, made
with convert_alpha; BM_Scene_PygameLoop/0 for the bare frame loop of
bench_loop.cpp, the events read and the display flipped; BM_Scene_PygameMap/3
for the map scene of bench_map.cpp, the same tiles, cells and camera, drawn by
a plain tile loop, one Surface.blits a layer, and flipped: pyscroll, which
keeps the static layers composited, is not a Debian 12 package), so that
tools/bench-report reads
them as it reads kor-bench's. pygame gives the dummy driver's window a
32-bit surface whatever depth is asked for; for a 16-bit display the scene is
drawn on a 16-bit surface blitted to the window's before each flip.
"""
import argparse
import json
import math
import os
import sys
import time

os.environ.setdefault("SDL_VIDEODRIVER", "dummy")
os.environ.setdefault("SDL_AUDIODRIVER", "dummy")
os.environ["PYGAME_HIDE_SUPPORT_PROMPT"] = "1"
import pygame  # noqa: E402

KEY = (255, 0, 255)
SIZE, FRAMES, PAUSE = 32, 4, 40


def disc_pixels(size, seed):
    """kor_scene::disc_pixels: RGB bytes of a disc on the key colour."""
    out = bytearray(size * size * 3)
    r, c = size * 0.4607, (size - 1) / 2.0
    for y in range(size):
        for x in range(size):
            i = (y * size + x) * 3
            dx, dy = x - c, y - c
            if dx * dx + dy * dy > r * r:
                out[i:i + 3] = bytes(KEY)
            else:
                out[i] = (x * 5 + y * 3 + seed) % 200
                out[i + 1] = (x * 3 + y * 7 + seed * 3) & 0xFF
                out[i + 2] = (x + y * 11 + seed * 7) & 0xFF
    return bytes(out)


def soft_pixels(size, seed):
    """kor_scene::soft_pixels: RGBA bytes of a soft-edged figure and its shadow."""
    out = bytearray(size * size * 4)
    r, c, shadow = size * 0.38, (size - 1) / 2.0 - size * 0.06, size * 0.1

    def coverage(d, radius, edge):
        v = (radius - d) / edge + 0.5
        return 0.0 if v < 0 else 1.0 if v > 1 else v

    for y in range(size):
        for x in range(size):
            i = (y * size + x) * 4
            dx, dy = x - c, y - c
            sx, sy = dx - shadow, dy - shadow
            fig = coverage(math.sqrt(dx * dx + dy * dy), r, 2.0)
            shade = 96.0 / 255.0 * coverage(math.sqrt(sx * sx + sy * sy), r, 4.0)
            a = fig + shade * (1 - fig)
            alpha = int(a * 255 + 0.5)
            k = fig / a if a > 0 else 0
            if alpha == 0:
                out[i:i + 4] = bytes(4)
                continue
            out[i] = int(k * ((x * 5 + y * 3 + seed) % 200) + 0.5)
            out[i + 1] = int(k * ((x * 3 + y * 7 + seed * 3) & 0xFF) + 0.5)
            out[i + 2] = int(k * ((x + y * 11 + seed * 7) & 0xFF) + 0.5)
            out[i + 3] = alpha
    return bytes(out)


def movers(count, w, h):
    """kor_scene::movers: start places and velocities."""
    seed = 12345

    def nxt(n):
        nonlocal seed
        seed = (seed * 1103515245 + 12345) & 0xFFFFFFFF
        return (seed >> 16) % n

    out = []
    for _ in range(count):
        x = nxt(w - SIZE + 1)
        y = nxt(h - SIZE + 1)
        vx = 1 + nxt(3) if nxt(2) else -1 - nxt(3)
        vy = 1 + nxt(3) if nxt(2) else -1 - nxt(3)
        out.append([x, y, vx, vy])
    return out


MAP_CELLS, TILE = 200, 16


def map_tiles(kind):
    """bench_map.cpp's tileset of a kind (0 opaque, 1 keyed, 2 alpha): 8 tiles."""
    tiles = []
    for t in range(8):
        px = bytearray(TILE * TILE * 4)
        for y in range(TILE):
            for x in range(TILE):
                i = (y * TILE + x) * 4
                inside = (x - 8) * (x - 8) + (y - 8) * (y - 8) < 40
                p = [40 + t * 25, x * 15, y * 15, 255]
                if kind == 1 and not inside:
                    p[0:3] = [255, 0, 255]
                if kind == 2:
                    p[3] = 160 if inside else 0
                px[i:i + 4] = bytes(p)
        tiles.append(pygame.image.frombuffer(bytes(px), (TILE, TILE), "RGBA"))
    return tiles


def map_layer(kind):
    """bench_map.cpp's cells of a layer: a tile index 0..7, or None."""
    cells = []
    for i in range(MAP_CELLS * MAP_CELLS):
        h = (i * 2654435761) & 0xFFFFFFFF
        if kind == 0 or (kind == 1 and h % 3 == 0) or (kind == 2 and h % 6 == 1):
            cells.append((h >> 8) % 8)
        else:
            cells.append(None)
    return cells


class Ball(pygame.sprite.Sprite):
    def __init__(self, frames, start, first, now, w, h):
        super().__init__()
        self.frames, self.w, self.h = frames, w, h
        self.x, self.y, self.vx, self.vy = start
        self.frame, self.last = first, now
        self.image = frames[first]
        self.rect = pygame.Rect(self.x, self.y, SIZE, SIZE)

    def update(self, now):
        # kor_scene::Mover::step, then the frame due at now.
        self.x += self.vx
        self.y += self.vy
        if self.x < 0 or self.x > self.w - SIZE:
            self.vx = -self.vx
            self.x += 2 * self.vx
        if self.y < 0 or self.y > self.h - SIZE:
            self.vy = -self.vy
            self.y += 2 * self.vy
        self.rect.topleft = (self.x, self.y)
        if now - self.last > PAUSE:
            self.frame = (self.frame + 1) % FRAMES
            self.last = now
            self.image = self.frames[self.frame]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--display", default="800x600x32")
    parser.add_argument("--rounds", type=int, default=1)
    parser.add_argument("--min-time", type=float, default=0.02)
    parser.add_argument("--scenes", default="sprite,alpha,loop,map")
    args = parser.parse_args()
    scenes = args.scenes.split(",")
    try:
        w, h, bpp = (int(v) for v in args.display.split("x"))
    except ValueError:
        sys.exit("scene_pygame.py: --display must be WxHxBPP")
    if bpp not in (16, 32) or not (64 <= w <= 8192 and 64 <= h <= 8192) or not 1 <= args.rounds <= 1000:
        sys.exit("scene_pygame.py: --display must be WxHxBPP, BPP 16 or 32; --rounds 1 to 1000")

    pygame.display.init()
    window = pygame.display.set_mode((w, h))
    screen = window if window.get_bitsize() == bpp else pygame.Surface((w, h), 0, bpp)
    frames = []
    for i in range(FRAMES):
        picture = pygame.image.frombuffer(disc_pixels(SIZE, 40 * i), (SIZE, SIZE), "RGB")
        frame = picture.convert(screen)
        frame.set_colorkey(KEY, pygame.RLEACCEL)
        frames.append(frame)
    alpha_frames = []
    for i in range(FRAMES):
        picture = pygame.image.frombuffer(soft_pixels(SIZE, 40 * i), (SIZE, SIZE), "RGBA")
        alpha_frames.append(picture.convert_alpha(window))
    background = pygame.Surface((w, h), 0, screen)
    for y in range(0, h, 4):
        for x in range(0, w, 4):
            background.fill((((x // 4) * 7) & 0xFF, ((y // 4) * 5) & 0xFF, (((x + y) // 8) * 3) & 0xFF),
                            (x, y, 4, 4))

    def present():
        if screen is not window:
            window.blit(screen, (0, 0))
        pygame.display.flip()

    def timed(step):
        """CPU time per call of step over at least --min-time seconds."""
        iterations, spent, wall, batch = 0, 0.0, 0.0, 1
        while spent < args.min_time:
            start, start_wall = time.process_time(), time.perf_counter()
            for _ in range(batch):
                step()
            spent += time.process_time() - start
            wall += time.perf_counter() - start_wall
            iterations += batch
            batch *= 2
        return iterations, spent, wall

    def bare_loop():
        pygame.event.get()
        pygame.time.get_ticks()
        pygame.display.flip()

    tilesets, layers = [], []
    if "map" in scenes:
        for kind in range(3):
            tiles = map_tiles(kind)
            if kind == 0:
                tiles = [t.convert(screen) for t in tiles]
            elif kind == 1:
                tiles = [t.convert(screen) for t in tiles]
                for t in tiles:
                    t.set_colorkey((255, 0, 255), pygame.RLEACCEL)
            else:
                tiles = [t.convert_alpha(window) for t in tiles]
            tilesets.append(tiles)
            layers.append(map_layer(kind))
    view = {"n": 0}

    def map_frame():
        # bench_map.cpp's camera: a pixel right a frame, one down every fourth.
        n = view["n"]
        view["n"] = n + 1
        cx = n % (MAP_CELLS * TILE - w)
        cy = (n // 4) % (MAP_CELLS * TILE - h)
        c0, r0 = cx // TILE, cy // TILE
        c1, r1 = (cx + w - 1) // TILE, (cy + h - 1) // TILE
        for tiles, cells in zip(tilesets, layers):
            screen.blits([(tiles[cells[r * MAP_CELLS + c]], (c * TILE - cx, r * TILE - cy))
                          for r in range(r0, r1 + 1) for c in range(c0, c1 + 1)
                          if cells[r * MAP_CELLS + c] is not None], False)
        present()

    def run(count, frames):
        screen.blit(background, (0, 0))
        now = pygame.time.get_ticks()
        group = pygame.sprite.Group(
            [Ball(frames, m, i % FRAMES, now, w, h) for i, m in enumerate(movers(count, w, h))])
        group.draw(screen)
        present()
        iterations, spent = 0, 0.0
        batch = 1
        while spent < args.min_time:
            start = time.process_time()
            for _ in range(batch):
                group.clear(screen, background)
                group.update(pygame.time.get_ticks())
                group.draw(screen)
                present()
            spent += time.process_time() - start
            iterations += batch
            batch *= 2
        return iterations, spent

    results = []

    def record(name, iterations, spent, wall=None):
        ns = spent * 1e9 / iterations
        wall_ns = ns if wall is None else wall * 1e9 / iterations
        results.append({"name": name, "run_name": name, "run_type": "iteration", "iterations": iterations,
                        "real_time": wall_ns, "cpu_time": ns, "time_unit": "ns"})

    for _ in range(args.rounds):
        for scene, counts, kind, part in (("BM_Scene_Pygame", (50, 200, 1000), frames, "sprite"),
                                          ("BM_Scene_PygameAlpha", (50, 200), alpha_frames, "alpha")):
            if part not in scenes:
                continue
            for count in counts:
                iterations, spent = run(count, kind)
                record("%s/%d" % (scene, count), iterations, spent)
                results[-1]["sprites"] = count
        if "loop" in scenes:
            record("BM_Scene_PygameLoop/0", *timed(bare_loop))
        if "map" in scenes:
            record("BM_Scene_PygameMap/3", *timed(map_frame))
    sdl = "%d.%d.%d" % pygame.get_sdl_version()
    context = {"date": time.strftime("%Y-%m-%dT%H:%M:%S"), "sdl_version": sdl, "kor_rounds": str(args.rounds),
               "kor_display": args.display, "kor_library": "pygame %s, SDL %s" % (pygame.version.ver, sdl)}
    with open(args.out, "w") as f:
        json.dump({"context": context, "benchmarks": results}, f, indent=1)
    pygame.quit()


if __name__ == "__main__":
    main()

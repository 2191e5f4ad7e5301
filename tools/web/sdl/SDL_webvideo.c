/* KOR's browser back end of SDL 1.2: the display and its events.
 *
 * Built in the place of SDL's dummy video driver (SDL_config.h of this
 * directory), and named "web". The display is a surface in the program's
 * memory at the depth the game asked for, laid out exactly as the dummy
 * driver lays it out natively (SDL_ReallocFormat's standard masks: 5-6-5 at
 * 16 bits, 8-8-8 at 32), so everything drawn on it is drawn as natively. Each
 * update converts the updated rectangles to the canvas's RGBA with the
 * colours SDL_GetRGB gives (a table for 16 bits, built from SDL_GetRGB
 * itself), and kor_web.js puts them onto the page's canvas.
 *
 * The events come from kor_web.js's queue: keys as SDL 1.2 key codes, the
 * mouse (and touch, as the left button) in the display's pixels. An update
 * that comes more than KORWEB_YIELD_MS after the program last gave the
 * browser a turn gives it one (emscripten_sleep), so that a game which never
 * waits still lets the page draw and take input. */
#include "SDL_config.h"

#include <emscripten.h>

#include "SDL_video.h"
#include "SDL_mouse.h"
#include "SDL_sysvideo.h"
#include "SDL_pixels_c.h"
#include "SDL_events_c.h"

/* The device every driver function is given (SDL_sysvideo.h leaves it undefined). */
#define _THIS SDL_VideoDevice *this

#define WEBVID_DRIVER_NAME "web"
#define KORWEB_YIELD_MS 50.0

/* kor_web.js */
extern void korweb_video_mode(int w, int h);
extern void korweb_video_put(const Uint8 *rgba, int w, int h, int x, int y, int rw, int rh);
extern int korweb_next_event(int *fields);
extern void korweb_frame(void);
extern void korweb_video_caption(const char *title);
extern void korweb_screen_size(int *w, int *h);
extern void korweb_events_start(void);

/* What one event of kor_web.js's queue holds (korweb_next_event). */
enum { EV_TYPE, EV_SYM, EV_UNICODE, EV_X, EV_Y, EV_BUTTON, EV_FIELDS };
enum { EV_KEYDOWN = 1, EV_KEYUP, EV_MOTION, EV_BUTTONDOWN, EV_BUTTONUP, EV_FOCUS, EV_BLUR };

struct SDL_PrivateVideoData {
	Uint8 *pixels;     /* the display, at its own depth */
	Uint32 *rgba;      /* the canvas's copy, 4 bytes a pixel */
	Uint32 *table;     /* 16 and 15 bits: every pixel value's RGBA */
	Uint32 palette[256];
	int w, h;
	double last_yield;
};

static SDL_VideoDevice *web_device = NULL;

/* A pixel's canvas value: R, G, B, 255 as bytes in memory. */
static Uint32 rgba_of(Uint8 r, Uint8 g, Uint8 b)
{
	return (Uint32)r | ((Uint32)g << 8) | ((Uint32)b << 16) | 0xFF000000u;
}

static int WEB_Available(void)
{
	return 1;
}

static void WEB_FreeBuffers(SDL_VideoDevice *this)
{
	SDL_free(this->hidden->pixels);
	SDL_free(this->hidden->rgba);
	SDL_free(this->hidden->table);
	this->hidden->pixels = NULL;
	this->hidden->rgba = NULL;
	this->hidden->table = NULL;
}

static void WEB_DeleteDevice(SDL_VideoDevice *device)
{
	WEB_FreeBuffers(device);
	SDL_free(device->hidden);
	SDL_free(device);
	web_device = NULL;
}

static int WEB_VideoInit(_THIS, SDL_PixelFormat *vformat)
{
	int w = 0, h = 0;
	vformat->BitsPerPixel = 32;
	vformat->BytesPerPixel = 4;
	korweb_screen_size(&w, &h);
	this->info.current_w = w;
	this->info.current_h = h;
	korweb_events_start();
	this->hidden->last_yield = emscripten_get_now();
	return 0;
}

static SDL_Rect **WEB_ListModes(_THIS, SDL_PixelFormat *format, Uint32 flags)
{
	return (SDL_Rect **)-1;
}

static SDL_Surface *WEB_SetVideoMode(_THIS, SDL_Surface *current, int width, int height, int bpp, Uint32 flags)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	Uint32 pitch;
	WEB_FreeBuffers(this);
	if (!SDL_ReallocFormat(current, bpp, 0, 0, 0, 0)) {
		SDL_SetError("Couldn't allocate new pixel format for requested mode");
		return NULL;
	}
	current->w = width;
	current->h = height;
	pitch = SDL_CalculatePitch(current);
	d->pixels = (Uint8 *)SDL_calloc(1, (size_t)pitch * height);
	d->rgba = (Uint32 *)SDL_calloc((size_t)width * height, 4);
	if (current->format->BytesPerPixel == 2) {
		d->table = (Uint32 *)SDL_malloc(65536 * sizeof(Uint32));
	}
	if (d->pixels == NULL || d->rgba == NULL || (current->format->BytesPerPixel == 2 && d->table == NULL)) {
		WEB_FreeBuffers(this);
		SDL_SetError("Couldn't allocate buffer for requested mode");
		return NULL;
	}
	if (d->table != NULL) {
		Uint32 v;
		for (v = 0; v < 65536; v++) {
			Uint8 r, g, b;
			SDL_GetRGB(v, current->format, &r, &g, &b);
			d->table[v] = rgba_of(r, g, b);
		}
	}
	current->flags = flags & SDL_FULLSCREEN;
	current->pitch = (Uint16)pitch;
	current->pixels = d->pixels;
	d->w = width;
	d->h = height;
	korweb_video_mode(width, height);
	return current;
}

static int WEB_SetColors(_THIS, int firstcolor, int ncolors, SDL_Color *colors)
{
	int i;
	for (i = 0; i < ncolors && firstcolor + i < 256; i++) {
		this->hidden->palette[firstcolor + i] = rgba_of(colors[i].r, colors[i].g, colors[i].b);
	}
	return 1;
}

/* Converts one rectangle of the display into the canvas's copy. */
static void convert_rect(SDL_VideoDevice *this, const SDL_Rect *r)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	SDL_Surface *s = this->screen;
	const SDL_PixelFormat *f = s->format;
	int x, y;
	for (y = r->y; y < r->y + r->h; y++) {
		const Uint8 *row = d->pixels + (size_t)y * s->pitch;
		Uint32 *out = d->rgba + (size_t)y * d->w + r->x;
		switch (f->BytesPerPixel) {
		case 1:
			for (x = 0; x < r->w; x++) out[x] = d->palette[row[r->x + x]];
			break;
		case 2: {
			const Uint16 *in = (const Uint16 *)row + r->x;
			for (x = 0; x < r->w; x++) out[x] = d->table[in[x]];
			break;
		}
		case 4:
			if (f->Rshift == 16 && f->Gshift == 8 && f->Bshift == 0 && f->Rloss == 0 && f->Gloss == 0 && f->Bloss == 0) {
				const Uint32 *in = (const Uint32 *)row + r->x;
				for (x = 0; x < r->w; x++) {
					Uint32 p = in[x];
					out[x] = ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16) | 0xFF000000u;
				}
				break;
			}
			/* fall through: any other layout by SDL_GetRGB */
		default:
			for (x = 0; x < r->w; x++) {
				const Uint8 *p = row + (size_t)(r->x + x) * f->BytesPerPixel;
				Uint32 v = 0;
				Uint8 cr, cg, cb;
				if (f->BytesPerPixel == 3) v = p[0] | (p[1] << 8) | (p[2] << 16);
				else SDL_memcpy(&v, p, 4);
				SDL_GetRGB(v, (SDL_PixelFormat *)f, &cr, &cg, &cb);
				out[x] = rgba_of(cr, cg, cb);
			}
			break;
		}
	}
}

static void WEB_UpdateRects(_THIS, int numrects, SDL_Rect *rects)
{
	struct SDL_PrivateVideoData *d = this->hidden;
	int i;
	double now;
	if (d->pixels == NULL || this->screen == NULL) return;
	for (i = 0; i < numrects; i++) {
		SDL_Rect r = rects[i];
		if (r.w == 0 || r.h == 0) continue;
		if (r.x + r.w > d->w || r.y + r.h > d->h) continue;
		convert_rect(this, &r);
		korweb_video_put((const Uint8 *)d->rgba, d->w, d->h, r.x, r.y, r.w, r.h);
	}
	korweb_frame();
	now = emscripten_get_now();
	if (now - d->last_yield > KORWEB_YIELD_MS) {
		emscripten_sleep(0);
		d->last_yield = emscripten_get_now();
	}
}

/* SDL_Delay's turns count as yields too (SDL_webtimer.c). */
void KORWEB_Yielded(void)
{
	if (web_device != NULL) web_device->hidden->last_yield = emscripten_get_now();
}

static void WEB_SetCaption(_THIS, const char *title, const char *icon)
{
	korweb_video_caption(title != NULL ? title : "");
}

static int WEB_AllocHWSurface(_THIS, SDL_Surface *surface)
{
	return -1;
}

static void WEB_FreeHWSurface(_THIS, SDL_Surface *surface)
{
}

static int WEB_LockHWSurface(_THIS, SDL_Surface *surface)
{
	return 0;
}

static void WEB_UnlockHWSurface(_THIS, SDL_Surface *surface)
{
}

static void WEB_VideoQuit(_THIS)
{
	if (this->screen != NULL) this->screen->pixels = NULL;
	WEB_FreeBuffers(this);
}

static void WEB_InitOSKeymap(_THIS)
{
}

/* Hands the queued browser events to SDL. */
static void WEB_PumpEvents(_THIS)
{
	int e[EV_FIELDS];
	while (korweb_next_event(e)) {
		SDL_keysym key;
		switch (e[EV_TYPE]) {
		case EV_KEYDOWN:
		case EV_KEYUP:
			SDL_memset(&key, 0, sizeof key);
			key.sym = (SDLKey)e[EV_SYM];
			key.unicode = (Uint16)e[EV_UNICODE];
			SDL_PrivateKeyboard(e[EV_TYPE] == EV_KEYDOWN ? SDL_PRESSED : SDL_RELEASED, &key);
			break;
		case EV_MOTION:
			SDL_PrivateMouseMotion(0, 0, (Sint16)e[EV_X], (Sint16)e[EV_Y]);
			break;
		case EV_BUTTONDOWN:
		case EV_BUTTONUP:
			SDL_PrivateMouseMotion(0, 0, (Sint16)e[EV_X], (Sint16)e[EV_Y]);
			SDL_PrivateMouseButton(e[EV_TYPE] == EV_BUTTONDOWN ? SDL_PRESSED : SDL_RELEASED,
			                       (Uint8)e[EV_BUTTON], (Sint16)e[EV_X], (Sint16)e[EV_Y]);
			break;
		case EV_FOCUS:
			SDL_PrivateAppActive(1, SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS);
			break;
		case EV_BLUR:
			SDL_ResetKeyboard();
			SDL_PrivateAppActive(0, SDL_APPINPUTFOCUS | SDL_APPMOUSEFOCUS);
			break;
		}
	}
}

static SDL_VideoDevice *WEB_CreateDevice(int devindex)
{
	SDL_VideoDevice *device = (SDL_VideoDevice *)SDL_calloc(1, sizeof(SDL_VideoDevice));
	if (device != NULL) {
		device->hidden = (struct SDL_PrivateVideoData *)SDL_calloc(1, sizeof *device->hidden);
	}
	if (device == NULL || device->hidden == NULL) {
		SDL_OutOfMemory();
		SDL_free(device);
		return NULL;
	}
	device->VideoInit = WEB_VideoInit;
	device->ListModes = WEB_ListModes;
	device->SetVideoMode = WEB_SetVideoMode;
	device->SetColors = WEB_SetColors;
	device->UpdateRects = WEB_UpdateRects;
	device->VideoQuit = WEB_VideoQuit;
	device->AllocHWSurface = WEB_AllocHWSurface;
	device->LockHWSurface = WEB_LockHWSurface;
	device->UnlockHWSurface = WEB_UnlockHWSurface;
	device->FreeHWSurface = WEB_FreeHWSurface;
	device->SetCaption = WEB_SetCaption;
	device->InitOSKeymap = WEB_InitOSKeymap;
	device->PumpEvents = WEB_PumpEvents;
	device->free = WEB_DeleteDevice;
	web_device = device;
	return device;
}

/* In the dummy driver's slot of SDL's driver table. */
VideoBootStrap DUMMY_bootstrap = {
	WEBVID_DRIVER_NAME, "KOR's browser display (canvas)",
	WEB_Available, WEB_CreateDevice
};

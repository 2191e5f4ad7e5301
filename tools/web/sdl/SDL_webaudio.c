/* KOR's browser back end of SDL 1.2: sound.
 *
 * Built in the place of SDL's dummy audio driver (SDL_config.h of this
 * directory), and named "web". The device plays signed 16-bit samples in
 * the machine's order, mono or stereo, at the rate asked for (other formats
 * are converted by SDL itself). There is no audio thread: kor_web.js asks
 * for each buffer (korweb_audio_fill) when WebAudio wants one, or, while the
 * browser has not let the page play sound yet (a page may start its sound
 * only after a key or a touch), at the pace the sound would play, so that
 * the mixer's channels finish as they do natively. */
#include "SDL_config.h"

#include <emscripten.h>

#include "SDL_audio.h"
#include "SDL_audio_c.h"
#include "SDL_audiomem.h"
#include "SDL_sysaudio.h"

#define WEBAUD_DRIVER_NAME "web"

/* kor_web.js */
extern int korweb_audio_open(int freq, int channels, int samples);
extern void korweb_audio_close(void);

struct SDL_PrivateAudioData {
	Uint8 *mixbuf;
	/* The device's format as OpenAudio settled it (SDL keeps it in the
	 * device; SDL_OpenAudio hands OpenAudio that record). */
	SDL_AudioSpec *format;
};

static SDL_AudioDevice *web_audio = NULL;

static int WEBAUD_Available(void)
{
	return 1;
}

static void WEBAUD_WaitAudio(SDL_AudioDevice *this)
{
}

static void WEBAUD_PlayAudio(SDL_AudioDevice *this)
{
}

static Uint8 *WEBAUD_GetAudioBuf(SDL_AudioDevice *this)
{
	return this->hidden->mixbuf;
}

static void WEBAUD_CloseAudio(SDL_AudioDevice *this)
{
	korweb_audio_close();
	web_audio = NULL;
	if (this->hidden->mixbuf != NULL) {
		SDL_FreeAudioMem(this->hidden->mixbuf);
		this->hidden->mixbuf = NULL;
	}
}

static int WEBAUD_OpenAudio(SDL_AudioDevice *this, SDL_AudioSpec *want)
{
	want->format = AUDIO_S16SYS;
	if (want->channels > 2) want->channels = 2;
	if (want->samples < 256) want->samples = 256;
	if (want->samples > 16384) want->samples = 16384;
	SDL_CalculateAudioSpec(want);
	this->hidden->mixbuf = (Uint8 *)SDL_AllocAudioMem(want->size);
	if (this->hidden->mixbuf == NULL) {
		SDL_OutOfMemory();
		return -1;
	}
	SDL_memset(this->hidden->mixbuf, want->silence, want->size);
	if (!korweb_audio_open(want->freq, want->channels, want->samples)) {
		SDL_FreeAudioMem(this->hidden->mixbuf);
		this->hidden->mixbuf = NULL;
		SDL_SetError("The browser gives no WebAudio");
		return -1;
	}
	this->hidden->format = want;
	web_audio = this;
	/* 1: the driver calls the mixer itself, SDL starts no thread. */
	return 1;
}

/* Mixes the next buffer as SDL's audio thread would, and returns it: the
 * device's samples, as many bytes as its format's buffer holds. Called by kor_web.js. */
EMSCRIPTEN_KEEPALIVE Uint8 *korweb_audio_fill(void)
{
	SDL_AudioDevice *a = web_audio;
	Uint8 *stream;
	int len, silence;
	if (a == NULL || a->hidden->mixbuf == NULL) return NULL;
	if (a->convert.needed) {
		if (a->convert.buf == NULL) return NULL;
		stream = a->convert.buf;
		len = a->convert.len;
		silence = a->convert.src_format == AUDIO_U8 ? 0x80 : 0;
	} else {
		stream = a->hidden->mixbuf;
		len = a->hidden->format->size;
		silence = a->hidden->format->silence;
	}
	SDL_memset(stream, silence, len);
	if (a->enabled && !a->paused) a->hidden->format->callback(a->hidden->format->userdata, stream, len);
	if (a->convert.needed) {
		SDL_ConvertAudio(&a->convert);
		SDL_memcpy(a->hidden->mixbuf, a->convert.buf, a->convert.len_cvt);
	}
	return a->hidden->mixbuf;
}

static void WEBAUD_DeleteDevice(SDL_AudioDevice *device)
{
	SDL_free(device->hidden);
	SDL_free(device);
}

static SDL_AudioDevice *WEBAUD_CreateDevice(int devindex)
{
	SDL_AudioDevice *this = (SDL_AudioDevice *)SDL_calloc(1, sizeof(SDL_AudioDevice));
	if (this != NULL) {
		this->hidden = (struct SDL_PrivateAudioData *)SDL_calloc(1, sizeof *this->hidden);
	}
	if (this == NULL || this->hidden == NULL) {
		SDL_OutOfMemory();
		SDL_free(this);
		return NULL;
	}
	this->OpenAudio = WEBAUD_OpenAudio;
	this->WaitAudio = WEBAUD_WaitAudio;
	this->PlayAudio = WEBAUD_PlayAudio;
	this->GetAudioBuf = WEBAUD_GetAudioBuf;
	this->CloseAudio = WEBAUD_CloseAudio;
	this->free = WEBAUD_DeleteDevice;
	return this;
}

/* In the dummy driver's slot of SDL's driver table. */
AudioBootStrap DUMMYAUD_bootstrap = {
	WEBAUD_DRIVER_NAME, "KOR's browser sound (WebAudio)",
	WEBAUD_Available, WEBAUD_CreateDevice
};

/* The spinning cube: corners projected by the GTE (RTPT, RTPS), back faces
   dropped with NCLIP, depth from AVSZ4 into the ordering table and each face
   lit by NCCS with one directional light and an ambient term. The pad turns
   it (left/right spin, up/down tilt) and Cross warms the light. */
#include "demo.h"

#define MTC2(v, r) __asm__ volatile("mtc2 %0, $" #r "\n\tnop\n\tnop" : : "r"((u32)(v)))
#define CTC2(v, r) __asm__ volatile("ctc2 %0, $" #r "\n\tnop\n\tnop" : : "r"((u32)(v)))
#define MFC2(r)                                             \
  ({                                                        \
    u32 v_;                                                 \
    __asm__ volatile("mfc2 %0, $" #r "\n\tnop" : "=r"(v_)); \
    v_;                                                     \
  })
#define COP2(cmd) COP2_(cmd)
#define COP2_(cmd) __asm__ volatile("nop\n\tnop\n\tc2 " #cmd "\n\tnop\n\tnop")
#define RTPS 0x0180001
#define RTPT 0x0280030
#define NCLIP 0x1400006
#define AVSZ4 0x168002E
#define NCCS 0x108041B

#define HALF 64
#define DISTANCE 576

typedef struct Vec {
  s32 x, y, z;
} Vec;

/* Each face: outward normal, then the directions of "right" and "down" seen
   from outside; corners are centre -r-d, +r-d, -r+d, +r+d. */
typedef struct Face {
  Vec n, r, d;
  u32 colour; /* BGR */
} Face;

static const Face k_faces[6] = {
    {{0, 0, -1}, {1, 0, 0}, {0, 1, 0}, 0x2040E0u},  {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, 0x20A0E0u},
    {{1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0x3070D0u},   {{-1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0x4050C0u},
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, 0x60E0F0u}, {{0, 1, 0}, {1, 0, 0}, {0, 0, 1}, 0x102080u},
};

static const s16 k_quarter_sine[65] = {
    0,    101,  201,  301,  401,  501,  601,  700,  799,  897,  995,  1092, 1189, 1285, 1380, 1474, 1567,
    1660, 1751, 1842, 1931, 2019, 2106, 2191, 2276, 2359, 2440, 2520, 2598, 2675, 2751, 2824, 2896, 2967,
    3035, 3102, 3166, 3229, 3290, 3349, 3406, 3461, 3513, 3564, 3612, 3659, 3703, 3745, 3784, 3822, 3857,
    3889, 3920, 3948, 3973, 3996, 4017, 4036, 4052, 4065, 4076, 4085, 4091, 4095, 4096};

static u32 s_spin, s_tilt, s_speed = 24;
static int s_warm;
static s32 s_corner_x, s_corner_y;

/* sin of a in 4096ths of a turn, as 1.0 = 4096 (table step 16, linear between). */
static s32 isin(u32 a) {
  a &= 4095;
  const u32 q = a >> 10, i = a & 1023;
  const u32 idx = (q & 1) ? 1024 - i : i;
  const s32 lo = k_quarter_sine[idx >> 4], hi = k_quarter_sine[(idx >> 4) + (idx < 1024)];
  const s32 v = lo + (hi - lo) * (s32)(idx & 15) / 16;
  return q & 2 ? -v : v;
}
static s32 icos(u32 a) { return isin(a + 1024); }

typedef s32 Mat[3][3];

static void mat_mul(Mat out, Mat a, Mat b) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) out[i][j] = (a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j]) >> 12;
}

static u32 pack(s32 lo, s32 hi) { return (u32)(u16)lo | (u32)(u16)hi << 16; }

static void set_matrix(Mat m, int base) {
  /* Control registers base..base+4: 11|12, 13|21, 22|23, 31|32, 33. */
  const u32 w0 = pack(m[0][0], m[0][1]), w1 = pack(m[0][2], m[1][0]), w2 = pack(m[1][1], m[1][2]),
            w3 = pack(m[2][0], m[2][1]), w4 = (u32)(u16)m[2][2];
  if (base == 0) {
    CTC2(w0, 0); CTC2(w1, 1); CTC2(w2, 2); CTC2(w3, 3); CTC2(w4, 4);
  } else {
    CTC2(w0, 8); CTC2(w1, 9); CTC2(w2, 10); CTC2(w3, 11); CTC2(w4, 12);
  }
}

void scene_init(void) {
  u32 sr;
  __asm__ volatile("mfc0 %0, $12\n\tnop" : "=r"(sr));
  __asm__ volatile("mtc0 %0, $12\n\tnop\n\tnop" : : "r"(sr | 0x40000000u)); /* COP2 usable */
  CTC2(0, 5);
  CTC2(0, 6);
  CTC2(DISTANCE, 7);            /* TR */
  CTC2(160u << 16, 24);         /* OFX */
  CTC2(120u << 16, 25);         /* OFY */
  CTC2(256, 26);                /* H */
  CTC2(64, 30);                 /* ZSF4: four depths of about 512 land near slot 32 */
  CTC2(800, 13); CTC2(800, 14); CTC2(800, 15); /* ambient */
  s_spin = s_tilt = 0;
}

static void set_light(void) {
  /* Colour matrix: the one light's colour in column 1. */
  const s32 r = 4096, g = s_warm ? 3000 : 4096, b = s_warm ? 1800 : 4096;
  CTC2(pack(r, 0), 16); CTC2(pack(0, g), 17); CTC2(pack(0, 0), 18); CTC2(pack(b, 0), 19); CTC2(0, 20);
}

static void corner(const Face *f, int i, Vec *out) {
  const s32 sr = i & 1 ? 1 : -1, sd = i & 2 ? 1 : -1;
  out->x = HALF * (f->n.x + sr * f->r.x + sd * f->d.x);
  out->y = HALF * (f->n.y + sr * f->r.y + sd * f->d.y);
  out->z = HALF * (f->n.z + sr * f->r.z + sd * f->d.z);
}

static void load_vertex(const Vec *v, int slot) {
  const u32 xy = pack(v->x, v->y);
  if (slot == 0) { MTC2(xy, 0); MTC2(v->z, 1); }
  if (slot == 1) { MTC2(xy, 2); MTC2(v->z, 3); }
  if (slot == 2) { MTC2(xy, 4); MTC2(v->z, 5); }
}

/* Markers left and right of the cube, just past the 4:3 screen's edges: each
   is projected by the GTE and drawn only when its x passes the screen-edge
   test. */
#define MARKER_X 414 /* about 184 pixels from the centre at the cube's distance */
#define MARKER_HALF_W 8
#define MARKER_HALF_H 16

static int s_markers_shown;

static void draw_markers(void) {
  Mat identity = {{4096, 0, 0}, {0, 4096, 0}, {0, 0, 4096}};
  set_matrix(identity, 0);
  s_markers_shown = 0;
  for (int i = 0; i < 2; i++) {
    const Vec v = {i ? MARKER_X : -MARKER_X, 0, 0};
    load_vertex(&v, 0);
    COP2(RTPS);
    const u32 xy = MFC2(14);
    const s32 x = (s16)(xy & 0xFFFF), y = (s16)(xy >> 16);
    if (!wide_on_screen(x)) continue;
    u32 *p = gpu_alloc(5, 1);
    if (!p) return;
    s_markers_shown++;
    p[0] = 0x2820E020u; /* flat quad, green (BGR 0x20E020) */
    p[1] = pack(x - MARKER_HALF_W, y - MARKER_HALF_H);
    p[2] = pack(x + MARKER_HALF_W, y - MARKER_HALF_H);
    p[3] = pack(x - MARKER_HALF_W, y + MARKER_HALF_H);
    p[4] = pack(x + MARKER_HALF_W, y + MARKER_HALF_H);
  }
}

int scene_markers_shown(void) { return s_markers_shown; }

void scene_frame(u32 buttons) {
  if (buttons & PAD_LEFT) s_speed = s_speed > 4 ? s_speed - 4 : 0;
  if (buttons & PAD_RIGHT) s_speed = s_speed < 96 ? s_speed + 4 : 96;
  if (buttons & PAD_UP) s_tilt -= 16;
  if (buttons & PAD_DOWN) s_tilt += 16;
  if (buttons & PAD_CROSS) s_warm ^= 1;

  const s32 cy = icos(s_spin), sy = isin(s_spin), cx = icos(s_tilt), sx = isin(s_tilt);
  Mat ry = {{cy, 0, sy}, {0, 4096, 0}, {-sy, 0, cy}};
  Mat rx = {{4096, 0, 0}, {0, cx, -sx}, {0, sx, cx}};
  Mat rot, light_rot;
  mat_mul(rot, rx, ry);
  /* Towards the light: upper left, in front (the camera looks along +z). As
     a row it dots with the normal. */
  Mat light = {{-1774, -1774, -3072}, {0, 0, 0}, {0, 0, 0}};
  mat_mul(light_rot, light, rot);
  set_matrix(rot, 0);
  set_matrix(light_rot, 8);
  set_light();

  for (int f = 0; f < 6; f++) {
    const Face *face = &k_faces[f];
    Vec v[4];
    for (int i = 0; i < 4; i++) corner(face, i, &v[i]);
    load_vertex(&v[0], 0);
    load_vertex(&v[1], 1);
    load_vertex(&v[2], 2);
    COP2(RTPT);
    if (f == 0) {
      const u32 xy = MFC2(12);
      s_corner_x = (s16)(xy & 0xFFFF);
      s_corner_y = (s16)(xy >> 16);
    }
    COP2(NCLIP);
    if ((s32)MFC2(24) <= 0) continue; /* facing away */
    const u32 xy0 = MFC2(12);
    load_vertex(&v[3], 0);
    COP2(RTPS);
    COP2(AVSZ4);
    const u32 z = MFC2(7); /* OTZ */
    const u32 xy1 = MFC2(12), xy2 = MFC2(13), xy3 = MFC2(14);
    MTC2(pack(face->n.x * 4096, face->n.y * 4096), 0);
    MTC2(face->n.z * 4096, 1);
    MTC2(0x28000000u | face->colour, 6); /* RGBC: the code of a flat quad */
    COP2(NCCS);
    u32 *p = gpu_alloc(5, z);
    if (!p) return;
    p[0] = MFC2(22);
    p[1] = xy0;
    p[2] = xy1;
    p[3] = xy2;
    p[4] = xy3;
  }
  draw_markers();
  s_spin += s_speed;
}

void scene_corner(s32 *x, s32 *y) {
  *x = s_corner_x;
  *y = s_corner_y;
}

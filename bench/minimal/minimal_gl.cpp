// The smallest SDL2 + OpenGL ES 3 program: the yardstick the game's start-up, frame rate and
// memory are measured against. It opens a window, optionally draws a fixed grid of triangles
// split into a number of draw calls (flat colour, or lit per pixel with fog like a game
// shader), swaps `--frames` times and exits. It prints one line: the mean frame time after the
// first 10 frames (the start-up is timed from outside, by whoever runs it).
//
//   bench_minimal_gl [--size WxH] [--frames N] [--triangles T] [--draws D] [--shader flat|lit]
//                    [--fps F]   (sleeps off what is left of each 1/F s, as a paced game does)
#include <GLES3/gl3.h>
#include <SDL.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* kVS = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vWorld = aPos;
    vNormal = aNormal;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

const char* kFlatFS = R"(
in vec3 vWorld;
in vec3 vNormal;
out vec4 oColor;
void main() { oColor = vec4(0.55, 0.62, 0.48, 1.0); }
)";

// The same work per pixel as a lit game material: normalise, a light, a hemisphere ambient,
// one texture fetch and distance fog.
const char* kLitFS = R"(
in vec3 vWorld;
in vec3 vNormal;
uniform sampler2D uTex;
out vec4 oColor;
void main() {
    vec3 n = normalize(vNormal);
    float ndl = max(dot(n, normalize(vec3(0.35, 1.0, -0.45))), 0.0);
    vec3 ambient = mix(vec3(0.42, 0.38, 0.34), vec3(0.62, 0.66, 0.74), n.y * 0.5 + 0.5);
    vec4 base = vec4(0.55, 0.62, 0.48, 1.0) * texture(uTex, vec2(0.5));
    vec3 c = base.rgb * (ambient + vec3(0.85, 0.82, 0.75) * ndl);
    float f = clamp((length(vWorld - vec3(0.0, 8.0, -14.0)) - 30.0) / 130.0, 0.0, 1.0);
    oColor = vec4(mix(c, vec3(0.72, 0.85, 0.96), f), base.a);
}
)";

GLuint Shader(GLenum type, const std::string& src) {
    GLuint s = glCreateShader(type);
    const char* p = src.c_str();
    glShaderSource(s, 1, &p, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[512] = {0};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        std::fprintf(stderr, "bench_minimal_gl: %s\n", log);
        std::exit(1);
    }
    return s;
}

// GF_FIRST_FRAME_FD: one line on that descriptor once the first frame is swapped and drawn,
// for whoever times the start from outside (the game does the same).
void SayFirstFrame() {
    const char* fd = std::getenv("GF_FIRST_FRAME_FD");
    if (!fd || !*fd) return;
    glFinish();
    const char line[] = "first frame\n";
    if (write(std::atoi(fd), line, std::strlen(line)) < 0) std::fprintf(stderr, "bench_minimal_gl: cannot write\n");
}

}  // namespace

int main(int argc, char** argv) {
    int width = 720, height = 1280, frames = 1, triangles = 0, draws = 1, fps = 0;
    std::string shader = "flat";
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string a = argv[i], v = argv[i + 1];
        if (a == "--size")
            std::sscanf(v.c_str(), "%dx%d", &width, &height);
        else if (a == "--frames")
            frames = std::max(1, std::atoi(v.c_str()));
        else if (a == "--triangles")
            triangles = std::max(0, std::atoi(v.c_str()));
        else if (a == "--draws")
            draws = std::max(1, std::atoi(v.c_str()));
        else if (a == "--shader")
            shader = v;
        else if (a == "--fps")
            fps = std::max(0, std::atoi(v.c_str()));
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(stderr, "bench_minimal_gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_Window* w = SDL_CreateWindow("minimal", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    SDL_GLContext c = w ? SDL_GL_CreateContext(w) : nullptr;
    if (!c) {
        std::fprintf(stderr, "bench_minimal_gl: %s\n", SDL_GetError());
        return 1;
    }
    SDL_GL_SetSwapInterval(0);

    // A grid of quads seen from above and ahead, as a level's ground and blocks are.
    GLuint prog = 0, vao = 0;
    int perDraw = 0;
    if (triangles > 0) {
        const std::string header = "#version 300 es\nprecision highp float;\n";
        prog = glCreateProgram();
        glAttachShader(prog, Shader(GL_VERTEX_SHADER, header + kVS));
        glAttachShader(prog, Shader(GL_FRAGMENT_SHADER, header + (shader == "lit" ? kLitFS : kFlatFS)));
        glLinkProgram(prog);
        glReleaseShaderCompiler();  // as the game does once its programs are linked
        const int quads = (triangles + 1) / 2, side = (int)std::ceil(std::sqrt((double)quads));
        std::vector<float> v;
        std::vector<unsigned> idx;
        for (int q = 0; q < quads; ++q) {
            const float s = 50.0f / (float)side, h = 0.3f * std::sin((float)q);
            const float x0 = -25.0f + s * (float)(q % side), z0 = -10.0f + s * (float)(q / side);
            unsigned b = (unsigned)(v.size() / 6);
            const float corner[4][2] = {{0, 0}, {s, 0}, {s, s}, {0, s}};
            for (const auto& k : corner) v.insert(v.end(), {x0 + k[0], h, z0 + k[1], 0.1f * h, 1.0f, 0.0f});
            idx.insert(idx.end(), {b, b + 2, b + 1, b, b + 3, b + 2});
        }
        idx.resize((size_t)triangles * 3);
        perDraw = (int)(idx.size() / 3 / (size_t)draws) * 3;
        GLuint vbo = 0, ibo = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glGenBuffers(1, &vbo);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)(v.size() * 4), v.data(), GL_STATIC_DRAW);
        glGenBuffers(1, &ibo);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, (GLsizeiptr)(idx.size() * 4), idx.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 24, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 24, (void*)12);
        GLuint tex = 0;
        const unsigned char white[4] = {255, 255, 255, 255};
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        // Perspective from behind the grid, looking down the track at 60 degrees field of view.
        const float f = 1.0f / std::tan(0.5236f), a = (float)width / (float)height, n = 0.3f, fa = 300.0f;
        const float proj[16] = {f / a, 0, 0, 0, 0, f, 0, 0, 0, 0, (fa + n) / (n - fa), -1, 0, 0, 2 * fa * n / (n - fa),
                                0};
        // View: eye at (0, 8, -14) looking at (0, 0, 20), column-major like the projection.
        const float eye[3] = {0, 8, -14}, at[3] = {0, 0, 20};
        float fw[3] = {at[0] - eye[0], at[1] - eye[1], at[2] - eye[2]};
        const float fl = std::sqrt(fw[0] * fw[0] + fw[1] * fw[1] + fw[2] * fw[2]);
        for (float& c : fw) c /= fl;
        const float sd[3] = {fw[2], 0, -fw[0]};  // fw x (0, 1, 0), unit because fw.x is 0
        const float up[3] = {sd[1] * fw[2] - sd[2] * fw[1], sd[2] * fw[0] - sd[0] * fw[2],
                             sd[0] * fw[1] - sd[1] * fw[0]};
        auto dot = [](const float* x, const float* y) { return x[0] * y[0] + x[1] * y[1] + x[2] * y[2]; };
        const float view[16] = {sd[0], up[0], -fw[0], 0, sd[1],         up[1],         -fw[1],       0,
                                sd[2], up[2], -fw[2], 0, -dot(sd, eye), -dot(up, eye), dot(fw, eye), 1};
        float vp[16];
        for (int col = 0; col < 4; ++col)
            for (int row = 0; row < 4; ++row) {
                float sum = 0;
                for (int k = 0; k < 4; ++k) sum += proj[k * 4 + row] * view[col * 4 + k];
                vp[col * 4 + row] = sum;
            }
        glUseProgram(prog);
        glUniformMatrix4fv(glGetUniformLocation(prog, "uViewProj"), 1, GL_FALSE, vp);
        glEnable(GL_DEPTH_TEST);
    }

    // On the offscreen driver (a pbuffer) the swap flushes nothing, so the driver would bin
    // frames and draw only some of them; the game flushes there before its swap, as here.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool flushBeforeSwap = driver && std::strcmp(driver, "offscreen") == 0;
    auto t10 = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= frames; ++frame) {
        const auto frameStart = std::chrono::steady_clock::now();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
        }
        glViewport(0, 0, width, height);
        glClearColor(0.72f, 0.85f, 0.96f, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (prog)
            for (int d = 0; d < draws; ++d)
                glDrawElements(GL_TRIANGLES, perDraw, GL_UNSIGNED_INT, (void*)(uintptr_t)((size_t)d * perDraw * 4));
        if (flushBeforeSwap) glFlush();
        SDL_GL_SwapWindow(w);
        if (frame == 1) SayFirstFrame();
        if (frame == 10) t10 = std::chrono::steady_clock::now();
        if (fps > 0) {
            const double left =
                1.0 / fps - std::chrono::duration<double>(std::chrono::steady_clock::now() - frameStart).count();
            if (left > 0) SDL_Delay((Uint32)(left * 1000));
        }
    }
    // A software driver may still be drawing queued frames: they count.
    glFinish();
    double mean = frames > 10 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - t10).count() /
                                    (double)(frames - 10)
                              : 0;
    // The allocator's bytes in use after the last frame (the driver's, as nothing else here
    // allocates), beside the game's figure from its --stats.
#ifdef __GLIBC__
    const struct mallinfo2 mi = mallinfo2();
    const double heapMB = (double)(mi.uordblks + mi.hblkhd) / (1024.0 * 1024.0);
#else
    const double heapMB = 0;
#endif
    // How much of the screen the grid covered (the clear colour's blue is the tell).
    double covered = 0;
    if (prog) {
        std::vector<unsigned char> px((size_t)width * height * 4);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        size_t n = 0;
        for (size_t i = 0; i < px.size(); i += 4) n += px[i + 2] < 230;
        covered = 100.0 * (double)n / (double)(width * height);
    }
    std::printf("mean frame %.3f ms, %.0f%% of the screen covered\n", mean * 1000, covered);
    std::printf("heap in use %.1f MB\n", heapMB);
    SDL_GL_DeleteContext(c);
    SDL_DestroyWindow(w);
    SDL_Quit();
    return 0;
}

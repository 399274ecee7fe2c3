// The OpenGL 3.3 core entry points the OpenGL backend calls, loaded once from
// the host's lookup function (the machine links no GL library itself).
#ifndef MORV_GPU_RENDERERS_GPU_GL_LOADER_H
#define MORV_GPU_RENDERERS_GPU_GL_LOADER_H

#include <GL/glcorearb.h>

// One list drives both the table and the loader. Each entry gives the pointer type from
// `glcorearb.h` and the name without its `gl` prefix: `X(PFNGLCLEARPROC, Clear)` becomes the
// member `Clear` and the lookup of "glClear". To use another entry point, add a line here and
// nothing else. Each one listed is required: if the host cannot supply it, `gl_load_functions`
// fails and the backend does not start, so list only functions that an OpenGL 3.3 core context
// has. The last line carries no backslash; a new line put after it needs one added there.
#define MORV_GL_FUNCTIONS(X)                                          \
  X(PFNGLGETERRORPROC, GetError)                                      \
  X(PFNGLGETINTEGERVPROC, GetIntegerv)                                \
  X(PFNGLGETSTRINGPROC, GetString)                                    \
  X(PFNGLENABLEPROC, Enable)                                          \
  X(PFNGLDISABLEPROC, Disable)                                        \
  X(PFNGLVIEWPORTPROC, Viewport)                                      \
  X(PFNGLSCISSORPROC, Scissor)                                        \
  X(PFNGLCLEARCOLORPROC, ClearColor)                                  \
  X(PFNGLCLEARSTENCILPROC, ClearStencil)                              \
  X(PFNGLCLEARPROC, Clear)                                            \
  X(PFNGLCOLORMASKPROC, ColorMask)                                    \
  X(PFNGLSTENCILMASKPROC, StencilMask)                                \
  X(PFNGLSTENCILFUNCPROC, StencilFunc)                                \
  X(PFNGLSTENCILOPPROC, StencilOp)                                    \
  X(PFNGLBLENDFUNCSEPARATEPROC, BlendFuncSeparate)                    \
  X(PFNGLBLENDEQUATIONSEPARATEPROC, BlendEquationSeparate)            \
  X(PFNGLBLENDCOLORPROC, BlendColor)                                  \
  X(PFNGLLINEWIDTHPROC, LineWidth)                                    \
  X(PFNGLPIXELSTOREIPROC, PixelStorei)                                \
  X(PFNGLREADPIXELSPROC, ReadPixels)                                  \
  X(PFNGLGENTEXTURESPROC, GenTextures)                                \
  X(PFNGLDELETETEXTURESPROC, DeleteTextures)                          \
  X(PFNGLBINDTEXTUREPROC, BindTexture)                                \
  X(PFNGLTEXIMAGE2DPROC, TexImage2D)                                  \
  X(PFNGLTEXSUBIMAGE2DPROC, TexSubImage2D)                            \
  X(PFNGLTEXPARAMETERIPROC, TexParameteri)                            \
  X(PFNGLACTIVETEXTUREPROC, ActiveTexture)                            \
  X(PFNGLGENFRAMEBUFFERSPROC, GenFramebuffers)                        \
  X(PFNGLDELETEFRAMEBUFFERSPROC, DeleteFramebuffers)                  \
  X(PFNGLBINDFRAMEBUFFERPROC, BindFramebuffer)                        \
  X(PFNGLFRAMEBUFFERTEXTURE2DPROC, FramebufferTexture2D)              \
  X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, FramebufferRenderbuffer)        \
  X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, CheckFramebufferStatus)          \
  X(PFNGLBLITFRAMEBUFFERPROC, BlitFramebuffer)                        \
  X(PFNGLGENRENDERBUFFERSPROC, GenRenderbuffers)                      \
  X(PFNGLDELETERENDERBUFFERSPROC, DeleteRenderbuffers)                \
  X(PFNGLBINDRENDERBUFFERPROC, BindRenderbuffer)                      \
  X(PFNGLRENDERBUFFERSTORAGEPROC, RenderbufferStorage)                \
  X(PFNGLCREATESHADERPROC, CreateShader)                              \
  X(PFNGLSHADERSOURCEPROC, ShaderSource)                              \
  X(PFNGLCOMPILESHADERPROC, CompileShader)                            \
  X(PFNGLGETSHADERIVPROC, GetShaderiv)                                \
  X(PFNGLGETSHADERINFOLOGPROC, GetShaderInfoLog)                      \
  X(PFNGLDELETESHADERPROC, DeleteShader)                              \
  X(PFNGLCREATEPROGRAMPROC, CreateProgram)                            \
  X(PFNGLATTACHSHADERPROC, AttachShader)                              \
  X(PFNGLBINDFRAGDATALOCATIONINDEXEDPROC, BindFragDataLocationIndexed) \
  X(PFNGLLINKPROGRAMPROC, LinkProgram)                                \
  X(PFNGLGETPROGRAMIVPROC, GetProgramiv)                              \
  X(PFNGLGETPROGRAMINFOLOGPROC, GetProgramInfoLog)                    \
  X(PFNGLDELETEPROGRAMPROC, DeleteProgram)                            \
  X(PFNGLUSEPROGRAMPROC, UseProgram)                                  \
  X(PFNGLGETUNIFORMLOCATIONPROC, GetUniformLocation)                  \
  X(PFNGLUNIFORM1IPROC, Uniform1i)                                    \
  X(PFNGLUNIFORM1FPROC, Uniform1f)                                    \
  X(PFNGLUNIFORM2FPROC, Uniform2f)                                    \
  X(PFNGLUNIFORM4FPROC, Uniform4f)                                    \
  X(PFNGLUNIFORM2IPROC, Uniform2i)                                    \
  X(PFNGLUNIFORM4IPROC, Uniform4i)                                    \
  X(PFNGLGENVERTEXARRAYSPROC, GenVertexArrays)                        \
  X(PFNGLDELETEVERTEXARRAYSPROC, DeleteVertexArrays)                  \
  X(PFNGLBINDVERTEXARRAYPROC, BindVertexArray)                        \
  X(PFNGLGENBUFFERSPROC, GenBuffers)                                  \
  X(PFNGLDELETEBUFFERSPROC, DeleteBuffers)                            \
  X(PFNGLBINDBUFFERPROC, BindBuffer)                                  \
  X(PFNGLBUFFERDATAPROC, BufferData)                                  \
  X(PFNGLVERTEXATTRIBPOINTERPROC, VertexAttribPointer)                \
  X(PFNGLVERTEXATTRIBIPOINTERPROC, VertexAttribIPointer)              \
  X(PFNGLENABLEVERTEXATTRIBARRAYPROC, EnableVertexAttribArray)        \
  X(PFNGLDRAWARRAYSPROC, DrawArrays)

// Plain function pointers, one per list entry, so the table can be copied by assignment, as the
// loader does. A static instance starts with null pointers, and a call through it before a
// successful load would jump to null. The backend therefore tests `raster_ok`, which is set only
// after loading, before its state setters touch GL. Members follow the order of the list, but
// nothing here depends on that order, since the loader assigns by name.
struct GlFunctions {
// Turns an entry into a member declaration, `PFNGLCLEARPROC Clear;` for the example above. The
// semicolon belongs to the macro because the list puts no separator between its entries. It is
// undefined right after use, so the helper does not reach the files that include this header.
#define MORV_GL_MEMBER(type, name) type name;
  MORV_GL_FUNCTIONS(MORV_GL_MEMBER)
#undef MORV_GL_MEMBER
};
// The single table the backend calls through, as in `gl.Clear(...)`. It is loaded again each time
// a context is set up, with that context current, because on some platforms an entry point is
// valid only for the context it was looked up in.
extern GlFunctions gl;

// Looks every entry point up; false (with the missing name printed) when one
// is absent.
bool gl_load_functions(void *(*lookup)(void *user, const char *name), void *user);

#endif

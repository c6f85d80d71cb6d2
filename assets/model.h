// Meshes read from MilkShape 3D files (".sbm"): the model class, its material textures, tangents,
// the light points of a light-marker model and the immediate-mode drawing variants.
// Models are loaded on the worker thread (its context current) and drawn on the main thread.
#pragma once

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>

struct Vec3;  // shell/vecmath.h

struct ModelVertex {
    int8_t boneId;
    float x, y, z;
};

struct ModelTriangle {
    float vertexNormals[3][3];  // [corner][xyz]
    float s[3];                 // as in the file
    float t[3];                 // 1 - the file's t
    int32_t vertexIndices[3];   // < vertexCount (checked at load)
};

struct ModelGroup {
    int8_t materialIndex;      // -1 = no material; always < materialCount otherwise
    int32_t triangleCount;
    int32_t* triangleIndices;  // triangleCount entries, each < the model's triangleCount
};

struct ModelMaterial {
    float ambient[4];
    float diffuse[4];
    float specular[4];
    float emissive[4];
    float shininess;
    float transparency;
    GLuint texture;      // 0 until LoadTextures, 0 when it failed
    GLuint alphaMap;     // second map (normal map); 0 likewise
    char* textureFile;   // owned, zero-terminated, possibly empty
    char* alphaMapFile;  // owned, zero-terminated, possibly empty
};

// The mesh data and every operation on a loaded mesh. A model whose load failed is empty (all counts
// 0) and draws nothing. The destructor releases everything and leaves the model empty.
class Model {
public:
    Model();
    virtual ~Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    // Reads the file; false leaves the model empty.
    virtual bool Load(const char* path) = 0;

    // Releases the arrays, names and GL textures; every count 0, every pointer null.
    void Free();
    // Releases the mesh (vertices, triangles, tangents, the groups' triangle lists and the display
    // lists) and keeps the groups with their materials and textures: all a world layer needs once its
    // triangles are in the world's cells. The model then draws nothing.
    void ReleaseMesh();

    // Material textures from a folder ending with "/": names containing ".tga" through
    // LoadTgaTexture, others through LoadBmpTexture; a failed or empty name leaves 0.
    void LoadTextures(const char* directory);
    // One tangent and binormal per listed triangle corner, in drawing order.
    void ComputeTangents();
    // Fills lightPoints from the triangle centroids: group 0 first, then the other groups.
    void CollectLightPoints();
    // Fills worldProps from a prop-placement model (defined with the world props).
    void PlaceWorldProps();

    // Drawing variants; the texture-unit state each leaves is listed beside it.
    void Draw();                                    // material texture per group; state unchanged
    void DrawBumped();                              // unit 1 off, unit 0 on and active afterwards
    void DrawBumpedWithTexture(GLuint texture);     // (GLuint)-1 = own; unit 2 off, unit 0 active
    void DrawWithTangents();                        // binds nothing; state unchanged
    void DrawGroupsWithUniform(float a, float b, float c);  // lamps; unit 2 off, unit 0 active
    void DrawWithTexture(GLuint texture);           // the given texture; state unchanged
    // Deletes the groups' display lists (made by the first draw of each corner layout); Free calls it.
    void ReleaseDrawLists();
    // The box around the vertices (lo, hi), worked out at the first call after a load; false for a
    // model without vertices.
    bool Bounds(float lo[3], float hi[3]);

    Vec3* tangents;   // tangentCount entries
    Vec3* binormals;  // tangentCount entries
    int groupCount;
    ModelGroup* groups;
    int materialCount;
    ModelMaterial* materials;
    int triangleCount;
    ModelTriangle* triangles;
    int vertexCount;
    ModelVertex* vertices;
    int tangentCount;  // 3 x the sum of the groups' triangle counts once ComputeTangents ran, else 0
    // First of groupCount display lists per corner layout (plain, with the tangent frame), 0 = none
    // yet, and the tangentCount the tangent-frame lists were made with.
    GLuint drawLists[2] = {0, 0};
    int drawListTangents = 0;
    // The box of Bounds and the vertex array it was worked out for (null = not yet).
    float boundsLo[3] = {0.0f, 0.0f, 0.0f}, boundsHi[3] = {0.0f, 0.0f, 0.0f};
    const ModelVertex* boundsOf = nullptr;
};

// Display lists that models hold now (GL names), for leak checks.
extern int liveDrawLists;

class Ms3dModel : public Model {
public:
    Ms3dModel();
    ~Ms3dModel() override;
    bool Load(const char* path) override;
};

// MilkShape 3D reading from memory: versions 3 and 4. Every count, index and name is checked against
// the bytes and the arrays; on any fault the model is left empty and false returned.
bool DecodeMs3d(const uint8_t* data, size_t size, Model& model);

constexpr int kMs3dNameLength = 128;  // texture and alpha-map name fields

// Light points of the light-marker model of the scene being shown.
struct LightPoint {
    float x, y, z;     // world position
    float distanceSq;  // written by the nearest-light search
    float angle;       // written by the nearest-light search
};
constexpr int kMaxLightPoints = 800;
extern LightPoint lightPoints[kMaxLightPoints];
extern int lightPointCount;       // from group 0
extern int extraLightPointCount;  // from the other groups, stored after them

// Uniform locations of the Light program that DrawGroupsWithUniform drives; set by the renderer
// start-up, -1 = not set.
struct LampUniformLocations {
    GLint lightNow = -1;    // "LightNow"
    GLint refInt = -1;      // "RefInt"
    GLint glassAlpha = -1;  // "GlassAlpha"
};
extern LampUniformLocations lampUniforms;

// Which loader a material texture name takes.
enum class TextureLoaderKind { None, Tga, Bmp };
TextureLoaderKind TextureLoaderFor(const char* name);

Vec3 ClosestPointOnSegment(Vec3 a, Vec3 b, Vec3 p);
Vec3 PerpendicularDirection(Vec3 axis, Vec3 v);

// Exact-token test on an extension string (blank-separated).
bool HasGlExtension(const char* extensionList, const char* name);
// Checks GL_ARB_multitexture and GL_EXT_texture_env_combine and that glActiveTextureARB,
// glMultiTexCoord2fARB and glMultiTexCoord3fARB resolve; called once by the renderer start-up.
bool LoadMultitextureEntryPoints();

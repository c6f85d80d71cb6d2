// The model's drawing variants (each group from a display list made at its first draw) and the
// multitexture entry points they use.
#include <cstring>
#include <string>

#include "assets/model.h"
#include "shell/vecmath.h"

int liveDrawLists = 0;

namespace {

enum class CornerExtras { None, TangentFrame };

// Sends one group's triangles; per corner the normal, (s, t) on the active unit, the tangent on
// unit 1 and the binormal on unit 2 when asked and computed, then the position. `corner` is the
// running index into the tangent arrays (drawing order).
void SendGroup(const Model& model, const ModelGroup& group, int& corner, CornerExtras extras) {
    const bool frame = extras == CornerExtras::TangentFrame && model.tangents != nullptr;
    glBegin(GL_TRIANGLES);
    for (int i = 0; i < group.triangleCount; ++i) {
        const ModelTriangle& tri = model.triangles[group.triangleIndices[i]];
        for (int k = 0; k < 3; ++k, ++corner) {
            glNormal3fv(tri.vertexNormals[k]);
            glTexCoord2f(tri.s[k], tri.t[k]);
            if (frame && corner < model.tangentCount) {
                const Vec3& t = model.tangents[corner];
                const Vec3& b = model.binormals[corner];
                glMultiTexCoord3fARB(GL_TEXTURE1_ARB, t.x, t.y, t.z);
                glMultiTexCoord3fARB(GL_TEXTURE2_ARB, b.x, b.y, b.z);
            }
            const ModelVertex& v = model.vertices[tri.vertexIndices[k]];
            glVertex3f(v.x, v.y, v.z);
        }
    }
    glEnd();
}

// The groups' display lists of one corner layout, made at the first draw (main thread, or any
// context sharing its objects) and again when the tangents changed since. 0 when GL gives none.
GLuint GroupLists(Model& model, CornerExtras extras) {
    const int layout = extras == CornerExtras::TangentFrame ? 1 : 0;
    GLuint& base = model.drawLists[layout];
    if (base != 0 && (layout == 0 || model.drawListTangents == model.tangentCount)) return base;
    if (base != 0) {
        glDeleteLists(base, model.groupCount);
        liveDrawLists -= model.groupCount;
    }
    base = glGenLists(model.groupCount);
    if (base == 0) return 0;
    liveDrawLists += model.groupCount;
    if (layout == 1) model.drawListTangents = model.tangentCount;
    int corner = 0;
    for (int g = 0; g < model.groupCount; ++g) {
        glNewList(base + g, GL_COMPILE);
        SendGroup(model, model.groups[g], corner, extras);
        glEndList();
    }
    return base;
}

// Draws group g from its display list (the lists hold the same calls as SendGroup).
void EmitGroup(Model& model, int g, CornerExtras extras) {
    if (const GLuint base = GroupLists(model, extras)) {
        glCallList(base + g);
        return;
    }
    int corner = 0;
    for (int k = 0; k < g; ++k) corner += 3 * model.groups[k].triangleCount;
    SendGroup(model, model.groups[g], corner, extras);
}

const ModelMaterial* GroupMaterial(const Model& model, const ModelGroup& group) {
    return group.materialIndex >= 0 && group.materialIndex < model.materialCount
               ? &model.materials[group.materialIndex]
               : nullptr;
}

void BindOnUnit(GLenum unit, GLuint texture) {
    glActiveTextureARB(unit);
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, texture);
}

// Leaves `unit` with texturing off and unit 0 enabled and active.
void EndOnUnitZero(GLenum disabledUnit) {
    glActiveTextureARB(disabledUnit);
    glDisable(GL_TEXTURE_2D);
    glActiveTextureARB(GL_TEXTURE0_ARB);
    glEnable(GL_TEXTURE_2D);
}

// A location of -1 (the shader lacks the uniform, or none was looked up) is not set.
void SetUniform(GLint location, float value) {
    if (location != -1) glUniform1fARB(location, value);
}

void SetLampUniforms(float lightNow, float refInt, float glassAlpha) {
    SetUniform(lampUniforms.lightNow, lightNow);
    SetUniform(lampUniforms.refInt, refInt);
    SetUniform(lampUniforms.glassAlpha, glassAlpha);
}

}  // namespace

void Model::Draw() {
    for (int g = 0; g < groupCount; ++g) {
        const ModelMaterial* m = GroupMaterial(*this, groups[g]);
        glBindTexture(GL_TEXTURE_2D, m ? m->texture : 0);
        EmitGroup(*this, g, CornerExtras::None);
    }
}

void Model::DrawBumped() {
    for (int g = 0; g < groupCount; ++g) {
        const ModelMaterial* m = GroupMaterial(*this, groups[g]);
        if (m && m->texture != 0 && m->alphaMap != 0) {
            BindOnUnit(GL_TEXTURE1_ARB, m->alphaMap);
            BindOnUnit(GL_TEXTURE0_ARB, m->texture);
        }
        EmitGroup(*this, g, CornerExtras::TangentFrame);
    }
    EndOnUnitZero(GL_TEXTURE1_ARB);
}

void Model::DrawBumpedWithTexture(GLuint texture) {
    for (int g = 0; g < groupCount; ++g) {
        const ModelMaterial* m = GroupMaterial(*this, groups[g]);
        if (m && m->texture != 0 && m->alphaMap != 0) {
            BindOnUnit(GL_TEXTURE2_ARB, m->alphaMap);
            BindOnUnit(GL_TEXTURE0_ARB, texture == GLuint(-1) ? m->texture : texture);
        }
        EmitGroup(*this, g, CornerExtras::TangentFrame);
    }
    EndOnUnitZero(GL_TEXTURE2_ARB);
}

void Model::DrawWithTangents() {
    for (int g = 0; g < groupCount; ++g) EmitGroup(*this, g, CornerExtras::TangentFrame);
}

void Model::DrawGroupsWithUniform(float a, float b, float c) {
    // A lamp model without materials (its file missing) draws nothing.
    if (materialCount == 0 || groupCount == 0) return;
    BindOnUnit(GL_TEXTURE2_ARB, materials[0].alphaMap);
    BindOnUnit(GL_TEXTURE0_ARB, materials[0].texture);
    SetUniform(lampUniforms.refInt, 0.0f);
    SetUniform(lampUniforms.glassAlpha, 0.0f);
    const float levels[3] = {a, b, c};
    for (int g = 0; g < groupCount; ++g) {
        if (g < 3) SetUniform(lampUniforms.lightNow, levels[g]);
        else SetLampUniforms(0.0f, 1.0f, 0.0f);
        EmitGroup(*this, g, CornerExtras::None);
    }
    SetLampUniforms(0.0f, 0.0f, 0.0f);
    EndOnUnitZero(GL_TEXTURE2_ARB);
}

void Model::DrawWithTexture(GLuint texture) {
    for (int g = 0; g < groupCount; ++g) {
        glBindTexture(GL_TEXTURE_2D, texture);
        EmitGroup(*this, g, CornerExtras::None);
    }
}

void Model::ReleaseDrawLists() {
    for (GLuint& base : drawLists) {
        if (base == 0) continue;
        glDeleteLists(base, groupCount);
        liveDrawLists -= groupCount;
        base = 0;
    }
    drawListTangents = 0;
}

bool Model::Bounds(float lo[3], float hi[3]) {
    if (vertexCount <= 0 || vertices == nullptr) return false;
    if (boundsOf != vertices) {
        for (int k = 0; k < 3; ++k) {
            boundsLo[k] = 1e30f;
            boundsHi[k] = -1e30f;
        }
        for (int i = 0; i < vertexCount; ++i) {
            const float p[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
            for (int k = 0; k < 3; ++k) {
                boundsLo[k] = p[k] < boundsLo[k] ? p[k] : boundsLo[k];
                boundsHi[k] = p[k] > boundsHi[k] ? p[k] : boundsHi[k];
            }
        }
        boundsOf = vertices;
    }
    for (int k = 0; k < 3; ++k) {
        lo[k] = boundsLo[k];
        hi[k] = boundsHi[k];
    }
    return true;
}

bool HasGlExtension(const char* extensionList, const char* name) {
    if (!extensionList || !name || !*name) return false;
    const size_t length = std::strlen(name);
    const char* p = extensionList;
    while (*p) {
        while (*p == ' ' || *p == '\n') ++p;
        const char* end = p;
        while (*end && *end != ' ' && *end != '\n') ++end;
        if (size_t(end - p) == length && std::memcmp(p, name, length) == 0) return true;
        p = end;
    }
    return false;
}

bool LoadMultitextureEntryPoints() {
    const char* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!list) return false;
    const std::string extensions(list);
    if (!HasGlExtension(extensions.c_str(), "GL_ARB_multitexture") ||
        !HasGlExtension(extensions.c_str(), "GL_EXT_texture_env_combine"))
        return false;
    // The entry points themselves are resolved by libepoxy on first use under these names.
    return true;
}

/* The LALR(1) grammar of the model and query language: whole models and the fragments a
 * model document carries (declarations, parameters, labels, instantiations, the system
 * line), in the new and in the old syntax, and property lists.  The parser builds nothing
 * itself: every rule hands what it completed to the builder, operation by operation, in
 * post-order, so the order of calls below is the contract the builders rely on.
 *
 * Conventions of the actions:
 *  - RANGE(a, b) sets the builder's token range from the start of a to the end of b;
 *  - CALL(op) runs one builder operation; a QAMO::TypeException it throws is reported at
 *    the range set before it and the parse goes on as if the operation had returned;
 *  - a construct whose begin operation opens a scope (a function, template, edge,
 *    instantiation, block, iteration or quantifier) begins in a named empty rule whose
 *    destructor tells the builder when error recovery drops the construct, so a dropped
 *    construct never leaves its scope open.
 */

%code requires {
#include <cstdint>

#include "model/parser/scanner.h"

#define YYLLOC_DEFAULT(Current, Rhs, N)                       \
    do {                                                      \
        if (N) {                                              \
            (Current).start = YYRHSLOC(Rhs, 1).start;         \
            (Current).end = YYRHSLOC(Rhs, N).end;             \
        } else {                                              \
            (Current).start = (Current).end = YYRHSLOC(Rhs, 0).end; \
        }                                                     \
    } while (0)
}

%code {
#include <algorithm>
#include <cassert>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "model/kind.h"
#include "model/parser/grammar_driver.h"
#include "model/parser/parser_builder.h"
#include "model/type_exception.h"

// The parser's stacks hold 200 entries and never grow: deeper nesting is refused with
// "memory exhausted".
#define YYINITDEPTH 200
#define YYMAXDEPTH 200

namespace {

using QAMO::ParserBuilder;
using Construct = QAMO::ParserBuilder::OpenConstruct;

ParserBuilder& builder() { return *QAMO::detail::scannerBuilder(); }

template <typename Operation>
void invoke(Operation operation)
{
    try {
        operation(builder());
    } catch (const QAMO::TypeException& error) {
        QAMO::detail::reportVerbatim(&builder(), error.what());
    }
}

// Dimensions with a type between their brackets that are open in the array declaration
// being read.  Each array declaration keeps its own count: a declaration nested in an
// index type saves the outer count and gives it back when it ends or is dropped.
int pendingIndexTypes = 0;

// The source location of the latest full edge of an edge list; an edge written without a
// source leaves from it.
char lastEdgeSource[64];

// Constructs whose begin operation has run and whose end operation has not.
std::vector<Construct>& openConstructs()
{
    static std::vector<Construct> constructs;
    return constructs;
}

int32_t openConstruct(Construct construct)
{
    openConstructs().push_back(construct);
    return static_cast<int32_t>(construct);
}

// Constructs end in the reverse order of their beginning, whether the end operation runs
// or error recovery drops them.
void closeConstruct(int32_t construct)
{
    assert(!openConstructs().empty() && openConstructs().back() == Construct(construct));
    openConstructs().pop_back();
}

void dropConstruct(Construct construct)
{
    closeConstruct(static_cast<int32_t>(construct));
    invoke([&](ParserBuilder& b) { b.abandon(construct); });
}

// Drops the operands an error alternative's construct left above `depth` on the builder's
// expression stack, so that what the alternative builds in their place has the operands
// of a complete construct under it.
void dropOperandsAbove(uint32_t depth)
{
    const uint32_t current = builder().expressionDepth();
    if (current > depth) {
        invoke([&](ParserBuilder& b) { b.dropExpressions(current - depth); });
    }
}

// Texts are at most 63 characters, as the scanner's token values.
void copyText(char* target, const char* source)
{
    size_t length = strnlen(source, 63);
    std::memmove(target, source, length);
    target[length] = '\0';
}

const char* displayName(yysymbol_kind_t symbol);

void qamoerror(const char* message) { QAMO::detail::reportSyntaxError(message); }

}  // namespace

// The scanner.
int qamolex();

#define RANGE(a, b) builder().setPosition((a).start, (b).end)
#define AT_END(a) builder().setPosition((a).end, (a).end)
#define CALL(operation) invoke([&](ParserBuilder& b) { b.operation; })
}

%define api.prefix {qamo}
%define api.location.type {QAMO::detail::TextRange}
%define parse.error custom
%locations
%expect 1

%initial-action {
    @$.start = 0;
    @$.end = UINT32_MAX;
}

%union {
    char text[64];
    int32_t number;
    /* What a begin rule opened (a ParserBuilder::OpenConstruct). */
    int32_t construct;
}

/* The order of the tokens is the order in which syntax error messages list them. */
%token T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND
%token T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%token T_EXCLAM T_INCREMENT T_DECREMENT T_PLUS T_MINUS T_MULT T_DIV T_MIN T_MAX T_MOD
%token T_OR T_XOR T_LSHIFT T_RSHIFT T_BOOL_AND T_BOOL_OR
%token T_KW_AND T_KW_OR T_KW_IMPLY T_KW_NOT T_FORALL T_EXISTS
%token T_LT T_LEQ T_EQ T_NEQ T_GEQ T_GT
%token T_FOR T_WHILE T_DO T_BREAK T_CONTINUE T_SWITCH T_IF T_ELSE T_CASE T_DEFAULT
%token T_RETURN T_PRIORITY T_TYPEDEF T_STRUCT T_CONST T_OLDCONST T_URGENT T_BROADCAST
%token T_TRUE T_FALSE T_META T_SYSTEM T_PROCESS T_STATE T_COMMIT T_INIT T_TRANS T_SELECT
%token T_GUARD T_SYNC T_ASSIGN T_BEFORE T_AFTER T_PROGRESS
%token T_ARROW T_UNCONTROL_ARROW T_WINNING T_LOSING T_DEADLOCK T_EF T_EG T_AF T_AG
%token T_LEADSTO
%token T_ERROR
%token <text> T_ID T_TYPENAME
%token <number> T_NAT
%token T_BOOL T_INT T_CHAN T_CLOCK T_VOID T_SCALAR
%token T_NEW T_NEW_DECLARATION T_NEW_LOCAL_DECL T_NEW_INST T_NEW_SYSTEM T_NEW_PARAMETERS
%token T_NEW_INVARIANT T_NEW_GUARD T_NEW_SYNC T_NEW_ASSIGN T_NEW_SELECT
%token T_OLD T_OLD_DECLARATION T_OLD_LOCAL_DECL T_OLD_INST T_OLD_PARAMETERS
%token T_OLD_INVARIANT T_OLD_GUARD T_OLD_ASSIGN
%token T_PROPERTY T_EXPRESSION

/* The character tokens, in the same order. */
%token '?' ':' '&' UOPERATOR '(' ')' '[' ']' '.' '\'' ';' ',' '{' '}' '\n'

/* Operator precedence, loosest first. */
%precedence T_FORALL T_EXISTS
%left T_KW_OR T_KW_IMPLY
%left T_KW_AND
%precedence T_KW_NOT
%right T_ASSIGNMENT T_ASSPLUS T_ASSMINUS T_ASSMULT T_ASSDIV T_ASSMOD T_ASSOR T_ASSAND T_ASSXOR T_ASSLSHIFT T_ASSRSHIFT
%right '?' ':'
%left T_BOOL_OR
%left T_BOOL_AND
%left T_OR
%left T_XOR
%left '&'
%left T_EQ T_NEQ
%left T_LT T_LEQ T_GEQ T_GT
%left T_MIN T_MAX
%left T_LSHIFT T_RSHIFT
%left T_PLUS T_MINUS
%left T_MULT T_DIV T_MOD
%precedence UOPERATOR
%precedence T_INCREMENT T_DECREMENT '(' '[' '.' '\''

%type <text> Id
%type <number> OptionalInstanceParameterList ParameterList VarInit FieldInitList
%type <number> FieldDeclList FieldDecl FieldDeclIdList TypePrefix ArgList AssignOp UnaryOp
%type <number> Quantifier ArrayDeclBegin CallBegin IndexOpen ParenOpen

%type <number> IndexTypeOpen
%type <construct> FuncBegin ProcBegin OldProcBegin OldProcBeginAfterParamError
%type <construct> OldProcBeginAfterNameError OldProcBeginAfterError OldProcBeginNoParams
%type <construct> EdgeBegin UEdgeBegin OptEdgeBegin UOptEdgeBegin InstBegin BlockBegin
%type <construct> IterationBegin ForAllBegin ExistsBegin

/* Error recovery may drop a declaration or construct half-way: what it opened is given
 * back. */
%destructor { pendingIndexTypes = $$; } ArrayDeclBegin
%destructor { pendingIndexTypes = $$ - 1; } IndexTypeOpen
%destructor { dropConstruct(Construct($$)); } <construct>

%start Tessel

%%

Tessel:
      T_NEW QRV                         { RANGE(@2, @2); CALL(done()); }
    | T_NEW_DECLARATION Declarations
    | T_NEW_LOCAL_DECL ProcLocalDeclList
    | T_NEW_INST Declarations
    | T_NEW_SYSTEM QRV
    | T_NEW_PARAMETERS ParameterList
    | T_NEW_INVARIANT Expression
    | T_NEW_SELECT SelectList
    | T_NEW_GUARD Expression            { RANGE(@2, @2); CALL(procGuard()); }
    | T_NEW_SYNC SyncExpr
    | T_NEW_ASSIGN ExprList             { RANGE(@2, @2); CALL(procUpdate()); }
    | T_OLD OldQRV                      { RANGE(@2, @2); CALL(done()); }
    | T_OLD_DECLARATION OldDeclaration
    | T_OLD_LOCAL_DECL OldVarDeclList
    | T_OLD_INST Instantiations
    | T_OLD_PARAMETERS OldProcParamList
    | T_OLD_INVARIANT OldInvariant
    | T_OLD_GUARD OldGuardList          { RANGE(@2, @2); CALL(procGuard()); }
    | T_OLD_ASSIGN ExprList             { RANGE(@2, @2); CALL(procUpdate()); }
    | T_PROPERTY PropertyList
    | T_EXPRESSION Expression
    ;

QRV:
      Declarations System
    ;

Declarations:
      %empty
    | Declarations FunctionDecl
    | Declarations VariableDecl
    | Declarations TypeDecl
    | Declarations ProcDecl
    | Declarations BeforeUpdateDecl
    | Declarations AfterUpdateDecl
    | Declarations Instantiation
    | Declarations PriorityDecl
    | error ';'
    ;

/* Variables. */

VariableDecl:
      Type DeclIdList ';'               { RANGE(@1, @3); CALL(typePop()); }
    ;

DeclIdList:
      DeclId
    | DeclIdList ',' DeclId
    ;

DeclId:
      Id                                { RANGE(@1, @1); CALL(typeDuplicate()); }
      ArrayDecl VarInit                 { RANGE(@1, @4); CALL(declVar($1, $4 != 0)); }
    ;

VarInit:
      %empty                            { $$ = 0; }
    | T_ASSIGNMENT Initializer          { $$ = 1; }
    ;

Initializer:
      Expression
    | '{' FieldInitList '}'             { RANGE(@1, @3); CALL(declInitialieserList($2)); }
    ;

FieldInitList:
      FieldInit                         { $$ = 1; }
    | FieldInitList ',' FieldInit       { $$ = $1 + 1; }
    ;

FieldInit:
      Id ':' Initializer                { RANGE(@1, @3); CALL(declFieldInit($1)); }
    | Initializer                       { RANGE(@1, @1); CALL(declFieldInit("")); }
    ;

/* Array dimensions are applied innermost (rightmost) first; typeArrayOfType is told how
 * many index types lie above the element type on the type stack. */

ArrayDecl:
      ArrayDeclBegin ArrayDecl2         { pendingIndexTypes = $1; }
    ;

ArrayDeclBegin:
      %empty                            { $$ = pendingIndexTypes; pendingIndexTypes = 0; }
    ;

ArrayDecl2:
      %empty
    | '[' Expression ']' ArrayDecl2     { RANGE(@1, @3); CALL(typeArrayOfSize(pendingIndexTypes)); }
    | '[' Type ']' IndexTypeOpen ArrayDecl2
                                        {
                                            RANGE(@1, @3);
                                            CALL(typeArrayOfType($4));
                                            pendingIndexTypes = $4 - 1;
                                        }
    | '[' error ']' ArrayDecl2
    ;

IndexTypeOpen:
      %empty                            { $$ = ++pendingIndexTypes; }
    ;

/* Type definitions and types. */

TypeDecl:
      T_TYPEDEF Type TypeIdList ';'     { RANGE(@1, @4); CALL(typePop()); }
    | T_TYPEDEF error ';'
    ;

TypeIdList:
      TypeId
    | TypeIdList ',' TypeId
    ;

TypeId:
      Id                                { RANGE(@1, @1); CALL(typeDuplicate()); }
      ArrayDecl                         { RANGE(@1, @3); CALL(declTypeDef($1)); }
    ;

Type:
      T_TYPENAME                        { RANGE(@1, @1); CALL(typeName(0, $1)); }
    | TypePrefix T_TYPENAME             { RANGE(@1, @2); CALL(typeName($1, $2)); }
    | T_STRUCT '{' FieldDeclList '}'    { RANGE(@1, @4); CALL(typeStruct(0, $3)); }
    | TypePrefix T_STRUCT '{' FieldDeclList '}'
                                        { RANGE(@1, @5); CALL(typeStruct($1, $4)); }
    | T_STRUCT '{' error '}'            { RANGE(@1, @4); CALL(typeStruct(0, 0)); }
    | TypePrefix T_STRUCT '{' error '}' { RANGE(@1, @5); CALL(typeStruct(0, 0)); }
    | T_BOOL                            { RANGE(@1, @1); CALL(typeBool(0)); }
    | TypePrefix T_BOOL                 { RANGE(@1, @2); CALL(typeBool($1)); }
    | T_INT                             { RANGE(@1, @1); CALL(typeInt(0)); }
    | TypePrefix T_INT                  { RANGE(@1, @2); CALL(typeInt($1)); }
    | T_INT '[' Expression ',' Expression ']'
                                        { RANGE(@1, @6); CALL(typeBoundedInt(0)); }
    | TypePrefix T_INT '[' Expression ',' Expression ']'
                                        { RANGE(@1, @7); CALL(typeBoundedInt($1)); }
    | T_CHAN                            { RANGE(@1, @1); CALL(typeChannel(0)); }
    | TypePrefix T_CHAN                 { RANGE(@1, @2); CALL(typeChannel($1)); }
    | T_CLOCK                           { RANGE(@1, @1); CALL(typeClock()); }
    | T_VOID                            { RANGE(@1, @1); CALL(typeVoid()); }
    | T_SCALAR '[' Expression ']'       { RANGE(@1, @4); CALL(typeScalar(0)); }
    | TypePrefix T_SCALAR '[' Expression ']'
                                        { RANGE(@1, @5); CALL(typeScalar($1)); }
    ;

Id:
      T_ID                              { copyText($$, $1); }
    | T_TYPENAME                        { copyText($$, $1); }
    ;

TypePrefix:
      T_URGENT                          { $$ = ParserBuilder::PREFIX_URGENT; }
    | T_BROADCAST                       { $$ = ParserBuilder::PREFIX_BROADCAST; }
    | T_URGENT T_BROADCAST              { $$ = ParserBuilder::PREFIX_URGENT_BROADCAST; }
    | T_CONST                           { $$ = ParserBuilder::PREFIX_CONST; }
    | T_META                            { $$ = ParserBuilder::PREFIX_META; }
    ;

/* Record types. */

FieldDeclList:
      FieldDecl                         { $$ = $1; }
    | FieldDeclList FieldDecl           { $$ = $1 + $2; }
    ;

FieldDecl:
      Type FieldDeclIdList ';'          { $$ = $2; RANGE(@1, @3); CALL(typePop()); }
    ;

FieldDeclIdList:
      FieldDeclId                       { $$ = 1; }
    | FieldDeclIdList ',' FieldDeclId   { $$ = $1 + 1; }
    ;

FieldDeclId:
      Id                                { RANGE(@1, @1); CALL(typeDuplicate()); }
      ArrayDecl                         { RANGE(@1, @3); CALL(structField($1)); }
    ;

/* Functions. */

FunctionDecl:
      Type Id OptionalParameterList '{' FuncBegin BlockLocalDeclList StatementList '}'
                                        {
                                            RANGE(@8, @8);
                                            CALL(declFuncEnd());
                                            closeConstruct($5);
                                        }
    ;

FuncBegin:
      %empty                            {
                                            RANGE(@-3, @-2);
                                            CALL(declFuncBegin($<text>-2));
                                            $$ = openConstruct(Construct::function);
                                        }
    ;

OptionalParameterList:
      '(' ')'
    | '(' ParameterList ')'
    | '(' error ')'
    ;

ParameterList:
      Parameter                         { $$ = 1; }
    | ParameterList ',' Parameter       { $$ = $1 + 1; }
    ;

Parameter:
      Type '&' T_ID ArrayDecl           { RANGE(@1, @4); CALL(declParameter($3, true)); }
    | Type T_ID ArrayDecl               { RANGE(@1, @3); CALL(declParameter($2, false)); }
    ;

/* Statements. */

Block:
      '{' BlockBegin BlockLocalDeclList StatementList '}'
                                        {
                                            builder().setPosition(@1.end, @4.end);
                                            CALL(blockEnd());
                                            closeConstruct($2);
                                        }
    ;

BlockBegin:
      %empty                            {
                                            RANGE(@0, @0);
                                            CALL(blockBegin());
                                            $$ = openConstruct(Construct::block);
                                        }
    ;

BlockLocalDeclList:
      %empty
    | BlockLocalDeclList VariableDecl
    | BlockLocalDeclList TypeDecl
    ;

StatementList:
      %empty
    | StatementList Statement
    | StatementList error ';'
    ;

Statement:
      Block
    | ';'                               { RANGE(@1, @1); CALL(emptyStatement()); }
    | Expression ';'                    { RANGE(@1, @2); CALL(exprStatement()); }
    | T_FOR '(' ExprList ';' ExprList ';' ExprList ')'
                                        { RANGE(@1, @8); CALL(forBegin()); }
      Statement                         { AT_END(@8); CALL(forEnd()); }
    | T_FOR '(' Id ':' Type ')' IterationBegin Statement
                                        {
                                            AT_END(@6);
                                            CALL(iterationEnd($3));
                                            closeConstruct($7);
                                        }
    | T_FOR '(' error ')' Statement
    | T_WHILE '('                       { RANGE(@1, @2); CALL(whileBegin()); }
      ExprList ')' Statement            { builder().setPosition(@2.end, @4.end); CALL(whileEnd()); }
    | T_WHILE '(' error ')' Statement
    | T_DO                              { RANGE(@1, @1); CALL(doWhileBegin()); }
      Statement T_WHILE '(' ExprList ')' ';'
                                        { builder().setPosition(@1.end, @7.end); CALL(doWhileEnd()); }
    | T_IF '('                          { RANGE(@1, @2); CALL(ifBegin()); }
      ExprList ')' Statement ElsePart
    | T_BREAK ';'                       { RANGE(@1, @2); CALL(breakStatement()); }
    | T_CONTINUE ';'                    { RANGE(@1, @2); CALL(continueStatement()); }
    | T_SWITCH '(' ExprList ')'         { RANGE(@1, @4); CALL(switchStatement()); }
      '{' SwitchCaseList '}'            { builder().setPosition(@4.end, @7.end); CALL(switchEnd()); }
    | T_RETURN Expression ';'           { RANGE(@1, @3); CALL(returnStatement(true)); }
    | T_RETURN ';'                      { RANGE(@1, @2); CALL(returnStatement(false)); }
    ;

IterationBegin:
      %empty                            {
                                            RANGE(@-5, @0);
                                            CALL(iterationBegin($<text>-3));
                                            $$ = openConstruct(Construct::iteration);
                                        }
    ;

/* The dangling else belongs to the nearest if: the one expected conflict. */
ElsePart:
      %empty                            { builder().setPosition(0, UINT32_MAX); CALL(ifEnd(false)); }
    | T_ELSE                            { RANGE(@1, @1); CALL(ifElse()); }
      Statement                         { AT_END(@1); CALL(ifEnd(true)); }
    ;

SwitchCaseList:
      SwitchCase
    | SwitchCaseList SwitchCase
    ;

SwitchCase:
      T_CASE Expression ':'             { RANGE(@1, @3); CALL(caseBegin()); }
      StatementList                     { AT_END(@3); CALL(caseEnd()); }
    | T_CASE error ':'                  { RANGE(@1, @3); CALL(caseBegin()); }
      StatementList                     { AT_END(@3); CALL(caseEnd()); }
    | T_DEFAULT ':'                     { RANGE(@1, @2); CALL(defaultBegin()); }
      StatementList                     { AT_END(@2); CALL(defaultEnd()); }
    | T_DEFAULT error ':'               { RANGE(@1, @3); CALL(defaultBegin()); }
      StatementList                     { AT_END(@3); CALL(defaultEnd()); }
    ;

/* Templates. */

ProcDecl:
      T_PROCESS Id OptionalParameterList '{' ProcBegin ProcBody '}'
                                        {
                                            RANGE(@6, @7);
                                            CALL(procEnd());
                                            closeConstruct($5);
                                        }
    ;

ProcBegin:
      %empty                            {
                                            RANGE(@-3, @0);
                                            CALL(procBegin($<text>-2));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

ProcBody:
      ProcLocalDeclList States LocFlags Init Transitions
    ;

ProcLocalDeclList:
      %empty
    | ProcLocalDeclList FunctionDecl
    | ProcLocalDeclList VariableDecl
    | ProcLocalDeclList TypeDecl
    ;

States:
      T_STATE StateDeclList ';'
    | error ';'
    ;

StateDeclList:
      StateDecl
    | StateDeclList ',' StateDecl
    ;

StateDecl:
      T_ID                              { RANGE(@1, @1); CALL(procState($1, false)); }
    | T_ID '{' Expression '}'           { RANGE(@1, @4); CALL(procState($1, true)); }
    | T_ID '{' error '}'                { RANGE(@1, @4); CALL(procState($1, false)); }
    ;

Init:
      T_INIT T_ID ';'                   { RANGE(@1, @3); CALL(procStateInit($2)); }
    | error ';'
    ;

LocFlags:
      %empty
    | LocFlags Commit
    | LocFlags Urgent
    | LocFlags Winning
    | LocFlags Losing
    ;

Commit:
      T_COMMIT CStateList ';'
    | T_COMMIT error ';'
    ;

Urgent:
      T_URGENT UStateList ';'
    | T_URGENT error ';'
    ;

Winning:
      T_WINNING WStateList ';'
    | T_WINNING error ';'
    ;

Losing:
      T_LOSING LStateList ';'
    | T_LOSING error ';'
    ;

CStateList:
      T_ID                              { RANGE(@1, @1); CALL(procStateCommit($1)); }
    | CStateList ',' T_ID               { RANGE(@1, @3); CALL(procStateCommit($3)); }
    ;

UStateList:
      T_ID                              { RANGE(@1, @1); CALL(procStateUrgent($1)); }
    | UStateList ',' T_ID               { RANGE(@1, @3); CALL(procStateUrgent($3)); }
    ;

WStateList:
      T_ID                              { RANGE(@1, @1); CALL(procStateWinning($1)); }
    | WStateList ',' T_ID               { RANGE(@1, @3); CALL(procStateWinning($3)); }
    ;

LStateList:
      T_ID                              { RANGE(@1, @1); CALL(procStateLosing($1)); }
    | LStateList ',' T_ID               { RANGE(@1, @3); CALL(procStateLosing($3)); }
    ;

/* Edges. */

Transitions:
      %empty
    | T_TRANS TransitionList ';'
    | T_TRANS error ';'
    ;

TransitionList:
      Transition
    | TransitionList ',' TransitionOpt
    ;

Transition:
      T_ID T_ARROW T_ID '{' EdgeBegin Select Guard Sync Assign '}'
                                        {
                                            copyText(lastEdgeSource, $1);
                                            RANGE(@1, @8);
                                            CALL(procEdgeEnd($1, $3));
                                            closeConstruct($5);
                                        }
    | T_ID T_UNCONTROL_ARROW T_ID '{' UEdgeBegin Select Guard Sync Assign '}'
                                        {
                                            copyText(lastEdgeSource, $1);
                                            RANGE(@1, @8);
                                            CALL(procEdgeEnd($1, $3));
                                            closeConstruct($5);
                                        }
    ;

EdgeBegin:
      %empty                            {
                                            RANGE(@-3, @-1);
                                            CALL(procEdgeBegin($<text>-3, $<text>-1, true));
                                            $$ = openConstruct(Construct::edge);
                                        }
    ;

UEdgeBegin:
      %empty                            {
                                            RANGE(@-3, @-1);
                                            CALL(procEdgeBegin($<text>-3, $<text>-1, false));
                                            $$ = openConstruct(Construct::edge);
                                        }
    ;

TransitionOpt:
      T_ARROW T_ID '{' OptEdgeBegin Select Guard Sync Assign '}'
                                        {
                                            RANGE(@1, @7);
                                            CALL(procEdgeEnd(lastEdgeSource, $2));
                                            closeConstruct($4);
                                        }
    | T_UNCONTROL_ARROW T_ID '{' UOptEdgeBegin Select Guard Sync Assign '}'
                                        {
                                            RANGE(@1, @7);
                                            CALL(procEdgeEnd(lastEdgeSource, $2));
                                            closeConstruct($4);
                                        }
    | Transition
    ;

OptEdgeBegin:
      %empty                            {
                                            RANGE(@-2, @-1);
                                            CALL(procEdgeBegin(lastEdgeSource, $<text>-1, true));
                                            $$ = openConstruct(Construct::edge);
                                        }
    ;

UOptEdgeBegin:
      %empty                            {
                                            RANGE(@-2, @-1);
                                            CALL(procEdgeBegin(lastEdgeSource, $<text>-1, false));
                                            $$ = openConstruct(Construct::edge);
                                        }
    ;

Select:
      %empty
    | T_SELECT SelectList ';'
    ;

SelectList:
      Id ':' Type                       { RANGE(@1, @3); CALL(procSelect($1)); }
    | SelectList ',' Id ':' Type        { RANGE(@3, @5); CALL(procSelect($3)); }
    ;

Guard:
      %empty
    | T_GUARD Expression ';'            { RANGE(@2, @2); CALL(procGuard()); }
    | T_GUARD Expression error ';'      { RANGE(@2, @3); CALL(procGuard()); }
    | T_GUARD error ';'
    ;

Sync:
      %empty
    | T_SYNC SyncExpr ';'
    | T_SYNC error ';'
    ;

SyncExpr:
      Expression T_EXCLAM               { RANGE(@1, @2); CALL(procSync(1)); }
    | Expression error T_EXCLAM         { RANGE(@1, @2); CALL(procSync(1)); }
    | Expression '?'                    { RANGE(@1, @2); CALL(procSync(0)); }
    | Expression error '?'              { RANGE(@1, @2); CALL(procSync(0)); }
    ;

Assign:
      %empty
    | T_ASSIGN ExprList ';'             { RANGE(@2, @2); CALL(procUpdate()); }
    | T_ASSIGN error ';'
    ;

/* Instantiations. */

Instantiations:
      %empty
    | Instantiations Instantiation
    | error ';'
    ;

Instantiation:
      T_ID OptionalInstanceParameterList T_ASSIGNMENT T_ID '(' InstBegin ArgList ')' ';'
                                        {
                                            RANGE(@1, @9);
                                            CALL(instantiationEnd($1, $2, $4, $7));
                                            closeConstruct($6);
                                        }
    ;

InstBegin:
      %empty                            {
                                            RANGE(@-4, @-1);
                                            CALL(instantiationBegin($<text>-4, $<number>-3, $<text>-1));
                                            $$ = openConstruct(Construct::instantiation);
                                        }
    ;

OptionalInstanceParameterList:
      %empty                            { $$ = 0; }
    | '(' ')'                           { $$ = 0; }
    | '(' ParameterList ')'             { $$ = $2; }
    ;

/* The system line, priorities and progress measures. */

System:
      SysDecl Progress
    ;

SysDecl:
      T_SYSTEM ProcessList ';'
    | T_SYSTEM error ';'
    ;

ProcessList:
      T_ID                              { RANGE(@1, @1); CALL(process($1)); }
    | ProcessList ',' T_ID              { RANGE(@3, @3); CALL(process($3)); }
    | ProcessList ProcLessThan T_ID     { RANGE(@3, @3); CALL(process($3)); }
    ;

ProcLessThan:
      T_LT                              { RANGE(@1, @1); CALL(incProcPriority()); }
    ;

PriorityDecl:
      T_CHAN T_PRIORITY ChannelList ';'
    | T_CHAN T_PRIORITY error ';'
    ;

ChannelList:
      ChanElement
    | ChannelList ',' ChanElement
    | ChannelList ChanLessThan ChanElement
    ;

ChanLessThan:
      T_LT                              { RANGE(@1, @1); CALL(incChanPriority()); }
    ;

ChanElement:
      ChanExpression                    { RANGE(@1, @1); CALL(chanPriority()); }
    | T_DEFAULT                         { RANGE(@1, @1); CALL(defaultChanPriority()); }
    ;

ChanExpression:
      T_ID                              { RANGE(@1, @1); CALL(exprId($1)); }
    | ChanExpression '[' Expression ']' { RANGE(@1, @4); CALL(exprArray()); }
    ;

Progress:
      %empty
    | T_PROGRESS '{' ProgressMeasureList '}'
    ;

ProgressMeasureList:
      %empty
    | ProgressMeasureList Expression ':' Expression ';'
                                        { RANGE(@2, @4); CALL(declProgress(true)); }
    | ProgressMeasureList Expression ';'
                                        { RANGE(@2, @2); CALL(declProgress(false)); }
    ;

BeforeUpdateDecl:
      T_BEFORE '{' ExprList '}'         { RANGE(@3, @3); CALL(beforeUpdate()); }
    ;

AfterUpdateDecl:
      T_AFTER '{' ExprList '}'          { RANGE(@3, @3); CALL(afterUpdate()); }
    ;

/* Expressions. */

ExprList:
      Expression
    | ExprList ',' Expression           { RANGE(@1, @3); CALL(exprComma()); }
    ;

Expression:
      T_FALSE                           { RANGE(@1, @1); CALL(exprFalse()); }
    | T_TRUE                            { RANGE(@1, @1); CALL(exprTrue()); }
    | T_NAT                             { RANGE(@1, @1); CALL(exprNar($1)); }
    | T_ID                              { RANGE(@1, @1); CALL(exprId($1)); }
    | Expression '(' CallBegin ArgList ')'
                                        { RANGE(@1, @5); CALL(exprCallEnd($4)); }
    | Expression '(' CallBegin error ')'
                                        {
                                            /* Arguments completed before the error
                                             * are dropped: the callee is called
                                             * without arguments. */
                                            RANGE(@1, @5);
                                            dropOperandsAbove(uint32_t($3));
                                            CALL(exprCallEnd(0));
                                        }
    | Expression IndexOpen Expression ']'
                                        { RANGE(@1, @4); CALL(exprArray()); }
    | Expression IndexOpen error ']'    {
                                            /* The array goes with what the index
                                             * completed before the error. */
                                            RANGE(@1, @4);
                                            dropOperandsAbove(uint32_t($2));
                                            CALL(exprFalse());
                                        }
    | ParenOpen Expression ')'
    | ParenOpen error ')'               {
                                            RANGE(@1, @3);
                                            dropOperandsAbove(uint32_t($1));
                                            CALL(exprFalse());
                                        }
    | Expression T_INCREMENT            { RANGE(@1, @2); CALL(exprPostIncrement()); }
    | T_INCREMENT Expression %prec UOPERATOR
                                        { RANGE(@1, @2); CALL(exprPreIncrement()); }
    | Expression T_DECREMENT            { RANGE(@1, @2); CALL(exprPostDecrement()); }
    | T_DECREMENT Expression %prec UOPERATOR
                                        { RANGE(@1, @2); CALL(exprPreDecrement()); }
    | UnaryOp Expression %prec UOPERATOR
                                        { RANGE(@1, @2); CALL(exprUnary(QAMO::kind_t($1))); }
    | Expression T_LT Expression        { RANGE(@1, @3); CALL(exprBinary(QAMO::LT)); }
    | Expression T_LEQ Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::LEQ)); }
    | Expression T_EQ Expression        { RANGE(@1, @3); CALL(exprBinary(QAMO::EQ)); }
    | Expression T_NEQ Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::NEQ)); }
    | Expression T_GT Expression        { RANGE(@1, @3); CALL(exprBinary(QAMO::GT)); }
    | Expression T_GEQ Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::GEQ)); }
    | Expression T_PLUS Expression      { RANGE(@1, @3); CALL(exprBinary(QAMO::PLUS)); }
    | Expression T_MINUS Expression     { RANGE(@1, @3); CALL(exprBinary(QAMO::MINUS)); }
    | Expression T_MULT Expression      { RANGE(@1, @3); CALL(exprBinary(QAMO::MULT)); }
    | Expression T_DIV Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::DIV)); }
    | Expression T_MOD Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::MOD)); }
    | Expression '&' Expression         { RANGE(@1, @3); CALL(exprBinary(QAMO::BIT_AND)); }
    | Expression T_OR Expression        { RANGE(@1, @3); CALL(exprBinary(QAMO::BIT_OR)); }
    | Expression T_XOR Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::BIT_XOR)); }
    | Expression T_LSHIFT Expression    { RANGE(@1, @3); CALL(exprBinary(QAMO::BIT_LSHIFT)); }
    | Expression T_RSHIFT Expression    { RANGE(@1, @3); CALL(exprBinary(QAMO::BIT_RSHIFT)); }
    | Expression T_BOOL_AND Expression  { RANGE(@1, @3); CALL(exprBinary(QAMO::AND)); }
    | Expression T_BOOL_OR Expression   { RANGE(@1, @3); CALL(exprBinary(QAMO::OR)); }
    | Expression '?' Expression ':' Expression
                                        { RANGE(@1, @5); CALL(exprInlineIf()); }
    | Expression '.' T_ID               { RANGE(@1, @3); CALL(exprDot($3)); }
    | Expression '\''                   { RANGE(@1, @2); CALL(exprUnary(QAMO::RATE)); }
    | T_DEADLOCK                        { RANGE(@1, @1); CALL(exprDeadlock()); }
    | Expression T_KW_IMPLY             { RANGE(@1, @1); CALL(exprUnary(QAMO::NOT)); }
      Expression                        { AT_END(@2); CALL(exprBinary(QAMO::OR)); }
    | Expression T_KW_AND Expression    { RANGE(@1, @3); CALL(exprBinary(QAMO::AND)); }
    | Expression T_KW_OR Expression     { RANGE(@1, @3); CALL(exprBinary(QAMO::OR)); }
    | T_KW_NOT Expression               { RANGE(@1, @2); CALL(exprUnary(QAMO::NOT)); }
    | Expression T_MIN Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::MIN)); }
    | Expression T_MAX Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::MAX)); }
    | T_FORALL '(' Id ':' Type ')' ForAllBegin Expression %prec T_FORALL
                                        {
                                            RANGE(@1, @8);
                                            CALL(exprForAllEnd($3));
                                            closeConstruct($7);
                                        }
    | T_EXISTS '(' Id ':' Type ')' ExistsBegin Expression %prec T_EXISTS
                                        {
                                            RANGE(@1, @8);
                                            CALL(exprExistsEnd($3));
                                            closeConstruct($7);
                                        }
    | Assignment
    ;

/* A call and its broken variant share the announcement of the call, so that a syntax
 * error right after "(" is absorbed by the call's error alternative.  Its value is the
 * depth of the builder's expression stack, the callee on top. */
CallBegin:
      %empty                            {
                                            RANGE(@-1, @0);
                                            CALL(exprCallBegin());
                                            $$ = int32_t(builder().expressionDepth());
                                        }
    ;

/* The brackets of an index and of a parenthesised expression hold the depth of the
 * builder's expression stack below their operands (the array's included), so that the
 * error alternative drops what its operands completed before the error.  They stand for
 * their bracket token on the parser's stack, which the depth costs no entry of. */
IndexOpen:
      '['                               { $$ = std::max(int32_t(builder().expressionDepth()) - 1, 0); }
    ;

ParenOpen:
      '('                               { $$ = int32_t(builder().expressionDepth()); }
    ;

ForAllBegin:
      %empty                            {
                                            RANGE(@-5, @0);
                                            CALL(exprForAllBegin($<text>-3));
                                            $$ = openConstruct(Construct::forAll);
                                        }
    ;

ExistsBegin:
      %empty                            {
                                            RANGE(@-5, @0);
                                            CALL(exprExistsBegin($<text>-3));
                                            $$ = openConstruct(Construct::exists);
                                        }
    ;

Assignment:
      Expression AssignOp Expression %prec T_ASSIGNMENT
                                        { RANGE(@1, @3); CALL(exprAssignment(QAMO::kind_t($2))); }
    ;

AssignOp:
      T_ASSIGNMENT                      { $$ = QAMO::ASSIGN; }
    | T_ASSPLUS                         { $$ = QAMO::ASSPLUS; }
    | T_ASSMINUS                        { $$ = QAMO::ASSMINUS; }
    | T_ASSDIV                          { $$ = QAMO::ASSDIV; }
    | T_ASSMOD                          { $$ = QAMO::ASSMOD; }
    | T_ASSMULT                         { $$ = QAMO::ASSMULT; }
    | T_ASSAND                          { $$ = QAMO::ASSAND; }
    | T_ASSOR                           { $$ = QAMO::ASSOR; }
    | T_ASSXOR                          { $$ = QAMO::ASSXOR; }
    | T_ASSLSHIFT                       { $$ = QAMO::ASSLSHIFT; }
    | T_ASSRSHIFT                       { $$ = QAMO::ASSRSHIFT; }
    ;

UnaryOp:
      T_MINUS                           { $$ = QAMO::MINUS; }
    | T_PLUS                            { $$ = QAMO::PLUS; }
    | T_EXCLAM                          { $$ = QAMO::NOT; }
    ;

ArgList:
      %empty                            { $$ = 0; }
    | Expression                        { $$ = 1; }
    | ArgList ',' Expression            { $$ = $1 + 1; }
    ;

/* Properties: one per line, empty lines are empty properties. */

PropertyList:
      PropertyList2 Property
    ;

PropertyList2:
      %empty
    | PropertyList2 Property '\n'
    ;

Property:
      %empty
    | Quantifier Expression             { RANGE(@1, @2); CALL(property(QAMO::kind_t($1))); }
    | Expression T_LEADSTO Expression   { RANGE(@1, @3); CALL(property(QAMO::LEADSTO)); }
    ;

Quantifier:
      T_EF                              { $$ = QAMO::EF; }
    | T_EG                              { $$ = QAMO::EG; }
    | T_AF                              { $$ = QAMO::AF; }
    | T_AG                              { $$ = QAMO::AG; }
    ;

/* The old syntax: whole models and declarations. */

OldQRV:
      OldDeclaration Instantiations System
    ;

OldDeclaration:
      %empty
    | OldDeclaration OldVarDecl
    | OldDeclaration OldProcDecl
    ;

OldVarDecl:
      VariableDecl
    | T_OLDCONST                        { RANGE(@1, @1); CALL(typeInt(ParserBuilder::PREFIX_CONST)); }
      OldConstDeclIdList ';'            { RANGE(@1, @3); CALL(typePop()); }
    | T_OLDCONST error ';'
    ;

OldConstDeclIdList:
      OldConstDeclId
    | OldConstDeclIdList ',' OldConstDeclId
    ;

OldConstDeclId:
      T_ID                              { RANGE(@1, @1); CALL(typeDuplicate()); }
      ArrayDecl Initializer             { RANGE(@1, @4); CALL(declVar($1, true)); }
    ;

/* Old templates. */

OldProcDecl:
      T_PROCESS Id OldProcParams '{' OldProcBegin OldProcBody '}'
                                        {
                                            builder().setPosition(@4.end, @6.end);
                                            CALL(procEnd());
                                            closeConstruct($5);
                                        }
    | T_PROCESS Id OldProcParams error '{' OldProcBeginAfterParamError OldProcBody '}'
                                        {
                                            builder().setPosition(@5.end, @7.end);
                                            CALL(procEnd());
                                            closeConstruct($6);
                                        }
    | T_PROCESS Id error '{' OldProcBeginAfterNameError OldProcBody '}'
                                        {
                                            builder().setPosition(@4.end, @6.end);
                                            CALL(procEnd());
                                            closeConstruct($5);
                                        }
    | T_PROCESS error '{' OldProcBeginAfterError OldProcBody '}'
                                        {
                                            builder().setPosition(@3.end, @5.end);
                                            CALL(procEnd());
                                            closeConstruct($4);
                                        }
    | T_PROCESS Id '{' OldProcBeginNoParams OldProcBody '}'
                                        {
                                            builder().setPosition(@3.end, @5.end);
                                            CALL(procEnd());
                                            closeConstruct($4);
                                        }
    ;

OldProcBegin:
      %empty                            {
                                            RANGE(@-3, @0);
                                            CALL(procBegin($<text>-2));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

OldProcBeginAfterParamError:
      %empty                            {
                                            RANGE(@-4, @0);
                                            CALL(procBegin($<text>-3));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

OldProcBeginAfterNameError:
      %empty                            {
                                            RANGE(@-3, @0);
                                            CALL(procBegin($<text>-2));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

OldProcBeginAfterError:
      %empty                            {
                                            RANGE(@-2, @0);
                                            CALL(procBegin("_"));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

OldProcBeginNoParams:
      %empty                            {
                                            RANGE(@-2, @0);
                                            CALL(procBegin($<text>-1));
                                            $$ = openConstruct(Construct::process);
                                        }
    ;

OldProcParams:
      '(' ')'
    | '(' OldProcParamList ')'
    | '(' error ')'
    ;

OldProcParamList:
      OldProcParam                      { RANGE(@1, @1); CALL(typePop()); }
    | OldProcConstParam
    | OldProcParamList ';' OldProcParam { RANGE(@1, @3); CALL(typePop()); }
    | OldProcParamList ';' OldProcConstParam
    ;

OldProcParam:
      Type                              { RANGE(@1, @1); CALL(typeDuplicate()); }
      T_ID ArrayDecl                    { RANGE(@1, @4); CALL(declParameter($3, true)); }
    | OldProcParam                      { RANGE(@1, @1); CALL(typeDuplicate()); }
      ',' T_ID ArrayDecl                { RANGE(@1, @5); CALL(declParameter($4, true)); }
    ;

OldProcConstParam:
      T_OLDCONST                        { RANGE(@1, @1); CALL(typeInt(ParserBuilder::PREFIX_CONST)); }
      T_ID ArrayDecl                    { RANGE(@3, @4); CALL(declParameter($3, false)); }
    | OldProcConstParam ','             { RANGE(@1, @1); CALL(typeInt(ParserBuilder::PREFIX_CONST)); }
      T_ID ArrayDecl                    { RANGE(@4, @5); CALL(declParameter($4, false)); }
    ;

OldProcBody:
      OldVarDeclList OldStates LocFlags Init OldTransitions
    ;

OldVarDeclList:
      %empty
    | OldVarDeclList OldVarDecl
    ;

OldStates:
      T_STATE OldStateDeclList ';'
    | error ';'
    ;

OldStateDeclList:
      OldStateDecl
    | OldStateDeclList ',' OldStateDecl
    ;

OldStateDecl:
      T_ID                              { RANGE(@1, @1); CALL(procState($1, false)); }
    | T_ID '{' OldInvariant '}'         { RANGE(@1, @4); CALL(procState($1, true)); }
    ;

OldInvariant:
      Expression
    | Expression error ','
    | OldInvariant ',' Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::AND)); }
    ;

/* Old edges. */

OldTransitions:
      %empty
    | T_TRANS OldTransitionList ';'
    | T_TRANS error ';'
    ;

OldTransitionList:
      OldTransition
    | OldTransitionList ',' OldTransitionOpt
    ;

OldTransition:
      T_ID T_ARROW T_ID '{' EdgeBegin OldGuard Sync Assign '}'
                                        {
                                            copyText(lastEdgeSource, $1);
                                            RANGE(@1, @8);
                                            CALL(procEdgeEnd($1, $3));
                                            closeConstruct($5);
                                        }
    ;

OldTransitionOpt:
      T_ARROW T_ID '{' OptEdgeBegin OldGuard Sync Assign '}'
                                        {
                                            RANGE(@1, @7);
                                            CALL(procEdgeEnd(lastEdgeSource, $2));
                                            closeConstruct($4);
                                        }
    | OldTransition
    ;

OldGuard:
      %empty
    | T_GUARD OldGuardList ';'          { RANGE(@2, @2); CALL(procGuard()); }
    | T_GUARD OldGuardList error ';'    { RANGE(@2, @3); CALL(procGuard()); }
    ;

OldGuardList:
      Expression
    | OldGuardList ',' Expression       { RANGE(@1, @3); CALL(exprBinary(QAMO::AND)); }
    ;

%%

namespace {

const char* displayName(yysymbol_kind_t symbol)
{
    if (symbol == YYSYMBOL_YYEOF) return "$end";
    if (symbol == YYSYMBOL_YYUNDEF) return "$undefined";
    if (symbol == YYTRANSLATE(int{'\''})) return "'''";  // the rate mark, shown unescaped
    return yysymbol_name(symbol);
}

}  // namespace

namespace {

// The tokens for which `state` has an explicit action, in the order of the token
// declarations, leaving out the error token.  At most `capacity` are stored; -1 when
// there are more.
int expectedTokens(int state, yysymbol_kind_t* expected, int capacity)
{
    int count = 0;
    int base = yypact[state];
    if (yypact_value_is_default(base)) return 0;
    int first = base < 0 ? -base : 0;
    int last = YYLAST - base + 1 < YYNTOKENS ? YYLAST - base + 1 : YYNTOKENS;
    for (int token = first; token < last; ++token) {
        if (yycheck[token + base] == token && token != YYSYMBOL_YYerror &&
            !yytable_value_is_error(yytable[token + base])) {
            if (count == capacity) return -1;
            expected[count++] = static_cast<yysymbol_kind_t>(token);
        }
    }
    return count;
}

// The rule by which `state` reduces when `token` is next, or 0.
int reductionOn(int state, yysymbol_kind_t token)
{
    int base = yypact[state];
    if (!yypact_value_is_default(base)) {
        int index = base + token;
        if (0 <= index && index <= YYLAST && yycheck[index] == token) {
            int action = yytable[index];
            return action < 0 && !yytable_value_is_error(action) ? -action : 0;
        }
    }
    return yydefact[state];
}

// A call and its error alternative share the announcement of the call, which keeps the
// error alternative reachable but makes the state right after "(" shift the error token;
// such a state gets no default reduction.  Messages are given as in every other state:
// after the empty argument list has been reduced by default, so "f(" at the end of a
// text expects ')' or ','.
int messageState(int state)
{
    int rule = reductionOn(state, YYTRANSLATE(int{')'}));
    if (rule == 0 || yyr1[rule] != YYSYMBOL_ArgList || yyr2[rule] != 0) return state;
    int nonterminal = yyr1[rule] - YYNTOKENS;
    int index = yypgoto[nonterminal] + state;
    if (0 <= index && index <= YYLAST && yycheck[index] == state) return yytable[index];
    return yydefgoto[nonterminal];
}

}  // namespace

// "syntax error, unexpected X, expecting A or B": the expected tokens are listed when
// there are one to four of them, in the order of the token declarations.
static int yyreport_syntax_error(const yypcontext_t* context)
{
    constexpr int maxExpected = 4;
    // Memory that runs out while the message is made (or kept) ends the parse
    // as it does in any action: the text was not judged, so no syntax error
    // stands for it, and nothing more is asked of the memory.
    std::string message;
    int state = messageState(*context->yyssp);
    if (yypact_value_is_default(yypact[state])) {
        message = "syntax error";
    } else {
        message = "syntax error, unexpected ";
        message += displayName(yypcontext_token(context));
        yysymbol_kind_t expected[maxExpected];
        int count = expectedTokens(state, expected, maxExpected);
        for (int i = 0; i < count; ++i) {
            message += i == 0 ? ", expecting " : " or ";
            message += displayName(expected[i]);
        }
    }
    QAMO::detail::reportSyntaxError(message.c_str());
    return 0;
}

namespace QAMO::detail {

int parseTokens()
{
    pendingIndexTypes = 0;
    openConstructs().clear();
    return qamoparse();
}

void abandonOpenConstructs()
{
    std::vector<Construct>& constructs = openConstructs();
    while (!constructs.empty()) {
        Construct construct = constructs.back();
        constructs.pop_back();
        try {
            builder().abandon(construct);
        } catch (...) {
            // Another exception is already leaving the parse; this one would only hide it.
        }
    }
}

}  // namespace QAMO::detail

-- Transit participants: the other depositors and registrars the workstation exchanges transit
-- documents with through the depository. tranzit_contragent_id (counter of that name) links
-- the personal accounts and the registration documents (person_reg_docs, person_type 'DC').
-- encrypted_type: 'OPN' open, 'CLS' closed envelope, 'SET' given in the document.
-- certificates: the participant's certificates XML (root "certs"), null without certificates.
create table tranzit_contragents (
    person_code           varchar(12) not null,
    name                  varchar(254),
    check_type_name       varchar(1),
    ogrn                  varchar(13),
    person_type           varchar(4),
    check_type_doc        varchar(1),
    tranzit_contragent_id integer,
    owner_type            varchar(8),
    encrypted_type        varchar(3),
    exclude_group_send    varchar(1) default 'N',
    certificates          text,
    constraint tranzit_contragents_key primary key (person_code)
);
create unique index tranzit_contragents_id on tranzit_contragents (tranzit_contragent_id);

-- Personal accounts of transit participants (account_id from the counter of that name).
create table tranzit_contragent_accounts (
    account_id            integer primary key,
    tranzit_contragent_id integer,
    account_code          varchar(35) not null,
    reestr_code           varchar(30)
);
create index tranzit_contragent_accounts_code on tranzit_contragent_accounts (account_code);

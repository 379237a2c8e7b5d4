-- The XSD templates of the depository's document forms, one per recipient (dc), form code,
-- format version and schema type; body is a zip archive holding the XSD as its only entry. The
-- pages take their required fields from them.
create table xsd_templates (
    dc          varchar(3) not null,
    form_code   varchar(5) not null,
    schema_type varchar(12) not null,
    version     varchar(6) not null,
    body        {blob},
    primary key (dc, form_code, schema_type, version)
);

-- The mapping of XML paths to fields serves the forms of order descriptors too: a form's row
-- names its descriptor, the field (or "block" and the frame) and the caption of its checks. The
-- same path then appears under several descriptors, so the path alone is no longer the key.
create table xmlpath_rel_field_new (
    order_desc_id integer,
    xml_path      varchar(254) not null,
    field_name    varchar(64),
    table_name    varchar(64),
    frame_name    varchar(64),
    caption       varchar(128)
);
insert into xmlpath_rel_field_new (xml_path, field_name, table_name)
select xml_path, field_name, table_name from xmlpath_rel_field;
drop table xmlpath_rel_field;
alter table xmlpath_rel_field_new rename to xmlpath_rel_field;
create unique index xmlpath_rel_field_key on xmlpath_rel_field (order_desc_id, xml_path, field_name);
create index xmlpath_rel_field_path on xmlpath_rel_field (xml_path);
